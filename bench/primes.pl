% the primes below 1000 by the sieve of Eratosthenes on lists
primes(N, Ps) :- range(2, N, L), sieve(L, Ps).
sieve([], []).
sieve([P|Xs], [P|Ps]) :- remove(P, Xs, Ys), sieve(Ys, Ps).
remove(_, [], []).
remove(P, [X|Xs], Ys) :- R is X mod P, keep(R, X, Ys, Ys1), remove(P, Xs, Ys1).
keep(0, _, Ys, Ys) :- !.
keep(_, X, [X|Ys], Ys).
len([], 0).
len([_|T], N) :- len(T, M), N is M + 1.
range(N, N, [N]) :- !.
range(I, N, [I|T]) :- I < N, J is I + 1, range(J, N, T).
upto(L, H, L) :- L =< H.
upto(L, H, X) :- L < H, L1 is L + 1, upto(L1, H, X).
run(K) :- upto(1, K, _), primes(1000, _), fail.
run(_).
bench(K) :- run(K), primes(1000, Ps), len(Ps, 168).
