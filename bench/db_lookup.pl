% a fact table of N rows, then every row looked up by its first argument
fill(0) :- !.
fill(N) :- assert(row(N, N)), M is N - 1, fill(M).
look(0) :- !.
look(N) :- row(N, V), V > 0, M is N - 1, look(M).
bench(N) :- fill(N), look(N).
