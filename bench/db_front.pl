% asserta N clauses, each followed by lookups of the newest and of the first one added
fill(0) :- !.
fill(N) :- asserta(item(N)), item(N), item(1000000), M is N - 1, fill(M).
bench(N) :- asserta(item(1000000)), fill(N).
