% assert N clauses to one predicate, then retract them from the first on
fill(0) :- !.
fill(N) :- assertz(fact(N, N)), M is N - 1, fill(M).
drain(0) :- !.
drain(N) :- retract(fact(N, N)), M is N - 1, drain(M).
bench(N) :- fill(N), drain(N).
