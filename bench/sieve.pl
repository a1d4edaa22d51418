% sieve of Eratosthenes over asserted candidates: each prime retracts its multiples, most of them gone already
fill(I, N) :- I > N, !.
fill(I, N) :- assertz(cand(I)), I1 is I + 1, fill(I1, N).
strike(M, N, _) :- M > N, !.
strike(M, N, P) :- drop(M), M1 is M + P, strike(M1, N, P).
drop(M) :- retract(cand(M)), !.
drop(_).
sieve(P, N) :- P * P > N, !.
sieve(P, N) :- cand(P), !, M is P * P, strike(M, N, P), P1 is P + 1, sieve(P1, N).
sieve(P, N) :- P1 is P + 1, sieve(P1, N).
count(I, N, C, C) :- I > N, !.
count(I, N, C0, C) :- cand(I), !, C1 is C0 + 1, I1 is I + 1, count(I1, N, C1, C).
count(I, N, C0, C) :- I1 is I + 1, count(I1, N, C0, C).
wipe(I, N) :- I > N, !.
wipe(I, N) :- drop(I), I1 is I + 1, wipe(I1, N).
primes(N, C) :- fill(2, N), sieve(2, N), count(2, N, 0, C), wipe(2, N).
upto(L, H, L) :- L =< H.
upto(L, H, X) :- L < H, L1 is L + 1, upto(L1, H, X).
run(K) :- upto(1, K, _), primes(3000, _), fail.
run(_).
bench(K) :- run(K), primes(3000, 430).
