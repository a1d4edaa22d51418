% Failure-driven loops and between/3.
square_table :-
    between(1, 5, N),
    S is N * N,
    write(N), write(' squared is '), write(S), nl,
    fail.
square_table.

multiples(K, Max, L) :- findall(X, (between(1, Max, X), X mod K =:= 0), L).

main :-
    square_table,
    multiples(3, 20, L), write(L), nl,
    forall(member(X, [a,b,c]), (write(X), write(' '))), nl,
    ( between(1, 3, 3) -> write(in_range) ; write(out) ), nl,
    findall(X-Y, (between(1, 3, X), between(X, 3, Y)), Ps), write(Ps), nl,
    succ(4, S), succ(P, 4), write(S/P), nl,
    plus(2, Q, 7), write(Q), nl.
