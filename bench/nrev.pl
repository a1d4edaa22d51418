% naive reverse of a 30-element list, 496 logical inferences per run
app([], L, L).
app([H|T], L, [H|R]) :- app(T, L, R).
nrev([], []).
nrev([H|T], R) :- nrev(T, RT), app(RT, [H], R).
range(N, N, [N]) :- !.
range(I, N, [I|T]) :- I < N, J is I + 1, range(J, N, T).
loop(0, _) :- !.
loop(K, L) :- nrev(L, _), K1 is K - 1, loop(K1, L).
bench(K) :- range(1, 30, L), loop(K, L).
