% quicksort of fifty numbers with difference lists
qsort([X|L], R, R0) :- part(L, X, L1, L2), qsort(L2, R1, R0), qsort(L1, R, [X|R1]).
qsort([], R, R).
part([X|L], Y, [X|L1], L2) :- X =< Y, !, part(L, Y, L1, L2).
part([X|L], Y, L1, [X|L2]) :- part(L, Y, L1, L2).
part([], _, [], []).
data([27, 74, 17, 33, 94, 18, 46, 83, 65, 2, 32, 53, 28, 85, 99, 47, 28, 82, 6, 11,
      55, 29, 39, 81, 90, 37, 10, 0, 66, 51, 7, 21, 85, 27, 31, 63, 75, 4, 95, 99,
      11, 28, 61, 74, 18, 92, 40, 53, 59, 8]).
upto(L, H, L) :- L =< H.
upto(L, H, X) :- L < H, L1 is L + 1, upto(L1, H, X).
run(K) :- data(D), upto(1, K, _), qsort(D, _, []), fail.
run(_).
bench(K) :- run(K), data(D), qsort(D, [0, 2, 4|_], []).
