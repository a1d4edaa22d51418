% who owns the zebra: five houses, fourteen clues, all by unification
houses([h(_, norwegian, _, _, _), _, h(_, _, _, milk, _), _, _]).
right_of(A, B, [B, A|_]).
right_of(A, B, [_|Y]) :- right_of(A, B, Y).
next_to(A, B, [A, B|_]).
next_to(A, B, [B, A|_]).
next_to(A, B, [_|Y]) :- next_to(A, B, Y).
mem(X, [X|_]).
mem(X, [_|Y]) :- mem(X, Y).
zebra(Owner) :-
    houses(Hs),
    mem(h(red, english, _, _, _), Hs),
    mem(h(_, spanish, dog, _, _), Hs),
    mem(h(green, _, _, coffee, _), Hs),
    mem(h(_, ukrainian, _, tea, _), Hs),
    right_of(h(green, _, _, _, _), h(ivory, _, _, _, _), Hs),
    mem(h(_, _, snails, _, winstons), Hs),
    mem(h(yellow, _, _, _, kools), Hs),
    next_to(h(_, _, _, _, chesterfields), h(_, _, fox, _, _), Hs),
    next_to(h(_, _, _, _, kools), h(_, _, horse, _, _), Hs),
    mem(h(_, _, _, orange_juice, lucky_strikes), Hs),
    mem(h(_, japanese, _, _, parliaments), Hs),
    next_to(h(_, norwegian, _, _, _), h(blue, _, _, _, _), Hs),
    mem(h(_, Owner, zebra, _, _), Hs),
    mem(h(_, _, _, water, _), Hs).
upto(L, H, L) :- L =< H.
upto(L, H, X) :- L < H, L1 is L + 1, upto(L1, H, X).
run(K) :- upto(1, K, _), zebra(_), fail.
run(_).
bench(K) :- run(K), zebra(japanese).
