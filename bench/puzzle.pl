% CROSS + ROADS = DANGER, column by column; letters take distinct digits, kept apart by \==
dig(0).
dig(1).
dig(2).
dig(3).
dig(4).
dig(5).
dig(6).
dig(7).
dig(8).
dig(9).
apart(_, []).
apart(X, [Y|Ys]) :- X \== Y, apart(X, Ys).
pick(X, Used) :- dig(X), apart(X, Used).
column(A, B, Cin, Sum, Cout) :- T is A + B + Cin, carry(T, Sum, Cout).
carry(T, S, 1) :- T >= 10, !, S is T - 10.
carry(T, T, 0).
solve([C, R, O, S, A, D, N, G, E]) :-
    D = 1, pick(S, [D]), column(S, S, 0, R, C1), apart(R, [D, S]),
    pick(O, [D, S, R]), pick(A, [D, S, R, O]), column(S, D, C1, E, C2), apart(E, [D, S, R, O, A]),
    column(O, A, C2, G, C3), apart(G, [D, S, R, O, A, E]),
    column(R, O, C3, N, C4), apart(N, [D, S, R, O, A, E, G]),
    pick(C, [D, S, R, O, A, E, G, N]), C > 0, column(C, R, C4, A, D).
upto(L, H, L) :- L =< H.
upto(L, H, X) :- L < H, L1 is L + 1, upto(L1, H, X).
run(K) :- upto(1, K, _), solve(_), fail.
run(_).
bench(K) :- run(K), solve([9, 6, 2, 3, 5, 1, 8, 7, 4]).
