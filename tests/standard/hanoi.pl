hanoi(0, _, _, _, []) :- !.
hanoi(N, From, To, Via, Moves) :-
    N1 is N - 1,
    hanoi(N1, From, Via, To, M1),
    hanoi(N1, Via, To, From, M2),
    append(M1, [From/To|M2], Moves).
fib(0, 0). fib(1, 1).
fib(N, F) :- N > 1, A is N - 1, B is N - 2, fib(A, FA), fib(B, FB), F is FA + FB.
main :- hanoi(4, a, c, b, Ms), length(Ms, N), format("~d moves~n", [N]),
    fib(15, F), format("fib ~d~n", [F]),
    X is 2 ** 10, Y is 17 mod 5, Z is max(3, 8), format("~w ~w ~w~n", [X, Y, Z]).
:- initialization(main).
