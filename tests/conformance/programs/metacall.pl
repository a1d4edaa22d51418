% Higher-order predicates: call/N, maplist, foldl, include.
double(X, Y) :- Y is 2 * X.
add(X, Y, Z) :- Z is X + Y.
positive(X) :- X > 0.
greater_than(N, X) :- X > N.

main :-
    maplist(double, [1,2,3], D), write(D), nl,
    maplist(add, [1,2], [10,20], S), write(S), nl,
    foldl(add, [1,2,3,4], 0, Sum), write(Sum), nl,
    include(positive, [-1,2,-3,4], P), write(P), nl,
    include(greater_than(2), [1,2,3,4], G), write(G), nl,
    partition(positive, [-1,2,-3,4], In, Out), write(In/Out), nl,
    call(add(1), 2, R), write(R), nl,
    G2 = write(hello), call(G2), nl,
    Goal =.. [double, 21, X], call(Goal), write(X), nl,
    maplist([A]>>(B is A * A, write(B), write(' ')), [1,2,3]), nl,
    once(member(M, [x,y])), write(M), nl,
    ( maplist(positive, [1,2,3]) -> write(all_positive) ; write(some_not) ), nl.
