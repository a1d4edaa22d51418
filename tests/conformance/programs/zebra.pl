% A small zebra puzzle: three houses.
right_of(X, Y, [Y,X|_]).
right_of(X, Y, [_|T]) :- right_of(X, Y, T).

next_to(X, Y, L) :- right_of(X, Y, L).
next_to(X, Y, L) :- right_of(Y, X, L).

houses(Hs) :-
    Hs = [h(_, norwegian, _), _, _],
    member(h(red, english, _), Hs),
    member(h(green, _, coffee), Hs),
    right_of(h(green, _, _), h(white, _, _), Hs),
    member(h(_, spanish, tea), Hs),
    next_to(h(_, norwegian, _), h(blue, _, _), Hs),
    member(h(_, _, milk), Hs),
    member(h(white, _, _), Hs),
    member(h(blue, _, _), Hs).

main :- houses(Hs), !, forall(member(H, Hs), (write(H), nl)).
