% SEND + MORE = MONEY, solved column by column with carries
crypt([S, E, N, D, M, O, R, Y]) :-
    M = 1, sel(M, [0, 1, 2, 3, 4, 5, 6, 7, 8, 9], R0),
    sel(D, R0, R1), sel(E, R1, R2), addcol(D, E, 0, Y, C1), sel(Y, R2, R3),
    sel(N, R3, R4), sel(R, R4, R5), addcol(N, R, C1, E, C2),
    sel(O, R5, R6), addcol(E, O, C2, N, C3),
    sel(S, R6, _), S > 0, addcol(S, M, C3, O, M).
addcol(A, B, Cin, Sum, Cout) :- T is A + B + Cin, carry(T, Sum, Cout).
carry(T, S, 1) :- T >= 10, !, S is T - 10.
carry(T, T, 0).
sel(X, [X|T], T).
sel(X, [H|T], [H|R]) :- sel(X, T, R).
upto(L, H, L) :- L =< H.
upto(L, H, X) :- L < H, L1 is L + 1, upto(L1, H, X).
run(K) :- upto(1, K, _), crypt(_), fail.
run(_).
bench(K) :- run(K), crypt([9, 5, 6, 7, 1, 0, 8, 2]).
