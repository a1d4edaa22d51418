% assert N facts to one predicate
fill(0) :- !.
fill(N) :- assertz(fact(N, N)), M is N - 1, fill(M).
bench(N) :- fill(N).
