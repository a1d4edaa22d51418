% the front of a long chain: asserta N clauses, each followed by lookups of the newest
% and of the first one added; then retract them from the first, each followed by a lookup
fill(0) :- !.
fill(N) :- asserta(item(N)), item(N), item(1000000), M is N - 1, fill(M).
drain(K, N) :- K > N, !.
drain(K, N) :- retract(item(K)), item(1000000), J is K + 1, drain(J, N).
bench(N) :- asserta(item(1000000)), fill(N), drain(1, N).
