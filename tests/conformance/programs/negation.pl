% Negation as failure and if-then-else.
bird(tweety).
bird(polly).
penguin(polly).

flies(X) :- bird(X), \+ penguin(X).

classify(N, Kind) :-
    (   N < 0 -> Kind = negative
    ;   N =:= 0 -> Kind = zero
    ;   Kind = positive
    ).

main :-
    ( flies(tweety) -> write(tweety_flies) ; write(tweety_walks) ), nl,
    ( flies(polly) -> write(polly_flies) ; write(polly_walks) ), nl,
    ( \+ bird(rex) -> write(rex_not_a_bird) ; true ), nl,
    classify(-3, K1), classify(0, K2), classify(7, K3),
    write([K1, K2, K3]), nl,
    ( member(X, [1,2,3]), X > 1 -> write(first_over_one(X)) ; write(none) ), nl,
    ( \+ \+ X2 = bound, var(X2) -> write(still_unbound) ; write(bound) ), nl,
    ( \+ fail, not(fail) -> write(double_ok) ; write(double_bad) ), nl.
