% Output with format/2.
item(apple, 3, 0.5).
item(pear, 12, 0.25).
item(melon, 1, 2.75).

main :-
    format("Hello, ~w!~n", [world]),
    format("~a has ~d items~n", [box, 42]),
    format("~q and ~w~n", ['It''s', 'It''s']),
    format("~s~n", [[104,105]]),
    forall(item(N, Q, P), format("~w: ~d at ~2f~n", [N, Q, P])),
    format("~e~n", [1.5]),
    format("~a~t~15|~a~n", [name, value]),
    format("~t~w~10|~n", [right]),
    format("~c~c~n", [65, 66]),
    format("~8|abc~n", []),
    format("~p~n", [foo(bar)]),
    format("~i~w~n", [skipped, shown]),
    format("~8r~n", [64]).
