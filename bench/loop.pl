% a counting loop whose live data stays bounded: it must run in bounded memory for ever
c1(N, N) :- !.
c1(I, N) :- J is I + 1, c1(J, N).
bench(N) :- c1(0, N).
