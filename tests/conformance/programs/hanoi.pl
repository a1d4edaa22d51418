% The towers of Hanoi.
hanoi(0, _, _, _) :- !.
hanoi(N, From, To, Via) :-
    N1 is N - 1,
    hanoi(N1, From, Via, To),
    write('Move disk '), write(N), write(' from '), write(From), write(' to '), write(To), nl,
    hanoi(N1, Via, To, From).

moves(0, 0) :- !.
moves(N, M) :- N1 is N - 1, moves(N1, M1), M is 2 * M1 + 1.

main :- hanoi(3, left, right, centre), moves(10, M), write(M), nl.
