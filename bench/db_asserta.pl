% asserta N clauses, then retract them from the last added on
fill(0) :- !.
fill(N) :- asserta(item(N)), M is N - 1, fill(M).
drain(N, N) :- !.
drain(K, N) :- retract(item(K)), J is K + 1, drain(J, N).
bench(N) :- fill(N), M is N + 1, drain(1, M).
