% Accounts kept as dynamic facts, with a report written by format.
:- dynamic balance/2.

open_account(Who) :- \+ balance(Who, _), assertz(balance(Who, 0)).
deposit(Who, Amount) :- retract(balance(Who, B)), B1 is B + Amount, assertz(balance(Who, B1)).
withdraw(Who, Amount) :-
    balance(Who, B),
    (   Amount =< B
    ->  retract(balance(Who, B)), B1 is B - Amount, assertz(balance(Who, B1))
    ;   format("~w cannot withdraw ~d~n", [Who, Amount]), fail
    ).

report :- forall(balance(W, B), format("~w~t~10|~t~d~6|~n", [W, B])).

main :-
    open_account(alice), open_account(bob),
    deposit(alice, 100), deposit(bob, 50),
    withdraw(alice, 30),
    ( withdraw(bob, 80) -> true ; true ),
    ( open_account(alice) -> writeln(reopened) ; writeln(already_open) ),
    report,
    aggregate_all(sum(B), balance(_, B), Total), format("total ~d~n", [Total]).
