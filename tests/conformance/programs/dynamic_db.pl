% A counter and a stack kept as dynamic facts.
:- dynamic counter/1.
:- dynamic stack/1.

counter(0).

increment :- retract(counter(N)), N1 is N + 1, assert(counter(N1)).

push(X) :- asserta(stack(X)).
pop(X) :- retract(stack(X)), !.

main :-
    increment, increment, increment,
    counter(C), write(counter(C)), nl,
    push(a), push(b), push(c),
    pop(T), write(top(T)), nl,
    findall(S, stack(S), Ss), write(Ss), nl,
    assertz(stack(z)), findall(S, stack(S), Ss2), write(Ss2), nl,
    retractall(stack(_)), findall(S, stack(S), Ss3), write(Ss3), nl,
    ( stack(_) -> write(nonempty) ; write(empty) ), nl.
