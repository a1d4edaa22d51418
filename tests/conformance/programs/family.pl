% A family database with derived relations.
parent(tom, bob).
parent(pam, bob).
parent(tom, liz).
parent(bob, ann).
parent(bob, pat).
parent(pat, jim).

female(pam).
female(liz).
female(ann).
female(pat).
male(tom).
male(bob).
male(jim).

mother(X, Y) :- parent(X, Y), female(X).
father(X, Y) :- parent(X, Y), male(X).
grandparent(X, Z) :- parent(X, Y), parent(Y, Z).
sister(X, Y) :- parent(Z, X), parent(Z, Y), female(X), X \= Y.
ancestor(X, Z) :- parent(X, Z).
ancestor(X, Z) :- parent(X, Y), ancestor(Y, Z).

main :-
    findall(X, mother(X, bob), Ms), write(mothers_of_bob(Ms)), nl,
    findall(X-Y, grandparent(X, Y), Gs), write(Gs), nl,
    ( sister(ann, pat) -> write(yes) ; write(no) ), nl,
    findall(A, ancestor(A, jim), As), write(As), nl,
    ( father(jim, _) -> write(jim_is_a_father) ; write(jim_has_no_children) ), nl.
