:- dynamic counter/1.
counter(0).
increment :- retract(counter(N)), N1 is N + 1, assert(counter(N1)).
repeat_n(0) :- !.
repeat_n(N) :- increment, M is N - 1, repeat_n(M).
classify(X, small) :- X < 10, !.
classify(X, medium) :- X < 100, !.
classify(_, large).
main :- repeat_n(5), counter(C), write(C), nl,
    forall(member(X, [5, 50, 500]), (classify(X, K), write(K), nl)),
    ( \+ member(7, [1, 2]) -> writeln(absent) ; true ),
    between(1, 5, B), B * B > 10, !, write(B), nl.
:- initialization(main).
