% Sorting: msort, sort/4, keysort and predsort.
by_length(Order, A, B) :-
    atom_length(A, LA), atom_length(B, LB),
    compare(Order0, LA, LB),
    ( Order0 == (=) -> compare(Order, A, B) ; Order = Order0 ).

insert_sort([], []).
insert_sort([X|Xs], S) :- insert_sort(Xs, S0), insert(X, S0, S).
insert(X, [], [X]).
insert(X, [Y|Ys], [X,Y|Ys]) :- X =< Y, !.
insert(X, [Y|Ys], [Y|Zs]) :- insert(X, Ys, Zs).

quicksort([], []).
quicksort([P|Xs], S) :-
    partition_by(P, Xs, Small, Big),
    quicksort(Small, S1), quicksort(Big, S2),
    append(S1, [P|S2], S).
partition_by(_, [], [], []).
partition_by(P, [X|Xs], [X|S], B) :- X =< P, !, partition_by(P, Xs, S, B).
partition_by(P, [X|Xs], S, [X|B]) :- partition_by(P, Xs, S, B).

main :-
    msort([3,1,2,3,1], M), write(M), nl,
    sort(0, @>=, [3,1,2,3,1], D), write(D), nl,
    keysort([b-2, a-1, c-0, a-3], K), write(K), nl,
    pairs_keys_values(Pairs, [x,y], [1,2]), write(Pairs), nl,
    predsort(by_length, [banana, fig, apple, kiwi, fig], P), write(P), nl,
    insert_sort([5,2,8,1,9], I), write(I), nl,
    quicksort([3,6,1,8,2,9,4], Q), write(Q), nl,
    msort([b, 1, a, 2.5, f(x), "s", Z], Std), length(Std, N), write(N), nl,
    ( compare(<, a, b) -> write(a_before_b) ; true ), nl,
    ( 1 @< a, a @< f(x) -> write(standard_order) ; write(odd_order) ), nl,
    Z = z.
