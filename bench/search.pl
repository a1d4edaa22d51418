% derivations in the MIU string-rewriting system by iterative deepening over its four rules
app([], L, L).
app([H|T], L, [H|R]) :- app(T, L, R).
rule(1, L, R) :- app(X, [i], L), app(X, [i, u], R).
rule(2, [m|X], [m|Y]) :- app(X, X, Y).
rule(3, L, R) :- app(A, [i, i, i|B], L), app(A, [u|B], R).
rule(4, L, R) :- app(A, [u, u|B], L), app(A, B, R).
derive(S, S, _, []).
derive(S, T, D, [N|Ns]) :- D > 0, D1 is D - 1, rule(N, S, S1), derive(S1, T, D1, Ns).
deepen(S, T, D, Max, P) :- D =< Max, derive(S, T, D, P), !.
deepen(S, T, D, Max, P) :- D < Max, D1 is D + 1, deepen(S, T, D1, Max, P).
target(1, [m, u, i, i, u]).
target(2, [m, i, i, u, i, i, u]).
target(3, [m, u, i, u]).
target(4, [m, i, u, u, i, u]).
target(5, [m, u, u, i, i, i, i, u]).
found(I, P) :- target(I, T), deepen([m, i], T, 0, 7, P).
all :- found(1, _), found(2, _), found(3, _), found(4, _), none(5).
none(I) :- found(I, _), !, fail.
none(_).
upto(L, H, L) :- L =< H.
upto(L, H, X) :- L < H, L1 is L + 1, upto(L1, H, X).
run(K) :- upto(1, K, _), all, fail.
run(_).
bench(K) :- run(K), found(1, [2, 2, 2, 3, 3]).
