% towers of Hanoi: 2^N - 1 moves, counted by the recursion alone
hanoi(0, _, _, _) :- !.
hanoi(N, A, B, C) :- N1 is N - 1, hanoi(N1, A, C, B), hanoi(N1, C, B, A).
upto(L, H, L) :- L =< H.
upto(L, H, X) :- L < H, L1 is L + 1, upto(L1, H, X).
run(K) :- upto(1, K, _), hanoi(14, a, b, c), fail.
run(_).
bench(K) :- run(K).
