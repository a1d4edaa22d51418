% naive reverse of a 30-element list, 496 logical inferences per run
app([], L, L).
app([H|T], L, [H|R]) :- app(T, L, R).
nrev([], []).
nrev([H|T], R) :- nrev(T, RT), app(RT, [H], R).
range(N, N, [N]) :- !.
range(I, N, [I|T]) :- I < N, J is I + 1, range(J, N, T).
upto(L, H, L) :- L =< H.
upto(L, H, X) :- L < H, L1 is L + 1, upto(L1, H, X).
run(K, L) :- upto(1, K, _), nrev(L, _), fail.
run(_, _).
bench(K) :- range(1, 30, L), run(K, L), nrev(L, [30|_]).
