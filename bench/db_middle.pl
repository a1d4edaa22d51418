% the middle of a long chain: assert N clauses (fact(N, N) first), look one up (which indexes
% the chain), then retract every other clause from the far end towards the front, then the
% rest from the front, each followed by a lookup of the last clause
fill(0) :- !.
fill(N) :- assert(fact(N, N)), M is N - 1, fill(M).
odd(K, N) :- K > N, !.
odd(K, N) :- retract(fact(K, K)), fact(1, _), J is K + 2, odd(J, N).
even(K) :- K < 2, !.
even(K) :- retract(fact(K, K)), fact(1, _), J is K - 2, even(J).
bench(N) :- fill(N), fact(1, _), odd(3, N), E is N - N mod 2, even(E), predicateNAC(fact, 2, 1).
