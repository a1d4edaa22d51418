% Writing terms: write, print, writeq, tab and nl.
show(X) :- write(X), tab(2), writeq(X), nl.

main :-
    show(hello),
    show('Hello World'),
    show([1,2,3]),
    show('it''s'),
    show(f('A', b, "c")),
    show(- 1),
    show(-(1)),
    show(1 - -1),
    show(a = b),
    show([a|b]),
    show({x, y}),
    show('\n'),
    show([]),
    show('[]'),
    show(-(-(a))),
    show(2 - (3 - 4)),
    show((a :- b, c ; d)),
    writeq(f(x)), nl.
