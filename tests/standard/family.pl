parent(tom, bob). parent(tom, liz). parent(bob, ann). parent(bob, pat). parent(pat, jim).
male(tom). male(bob). male(jim).
female(liz). female(ann). female(pat).
grandparent(X, Z) :- parent(X, Y), parent(Y, Z).
sibling(X, Y) :- parent(P, X), parent(P, Y), X \= Y.
ancestor(X, Y) :- parent(X, Y).
ancestor(X, Y) :- parent(X, Z), ancestor(Z, Y).
mother(M, C) :- parent(M, C), female(M).
main :-
    findall(G, grandparent(tom, G), Gs), write(Gs), nl,
    setof(S, sibling(ann, S), Ss), write(Ss), nl,
    aggregate_all(count, ancestor(tom, _), N), write(N), nl,
    ( mother(pat, jim) -> writeln(yes) ; writeln(no) ),
    forall(male(M), (write(M), write(' '))), nl.
:- initialization(main).
