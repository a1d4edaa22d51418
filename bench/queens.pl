% all 92 solutions of the eight queens, placing one queen after another
queens(N, Qs) :- range(1, N, Ns), place(Ns, [], Qs).
place([], Qs, Qs).
place(Unplaced, Safe, Qs) :- sel(Q, Unplaced, R), noattack(Q, Safe, 1), place(R, [Q|Safe], Qs).
noattack(_, [], _).
noattack(Q, [Y|Ys], D) :-
    Up is Y + D, Down is Y - D, differs(Q, Up), differs(Q, Down),
    D1 is D + 1, noattack(Q, Ys, D1).
differs(A, B) :- A < B, !.
differs(A, B) :- A > B.
sel(X, [X|T], T).
sel(X, [H|T], [H|R]) :- sel(X, T, R).
range(N, N, [N]) :- !.
range(I, N, [I|T]) :- I < N, J is I + 1, range(J, N, T).
upto(L, H, L) :- L =< H.
upto(L, H, X) :- L < H, L1 is L + 1, upto(L1, H, X).
run(K) :- upto(1, K, _), queens(8, _), fail.
run(_).
bench(K) :- run(K), queens(8, [4, 2, 7, 3, 6, 8, 5, 1]).
