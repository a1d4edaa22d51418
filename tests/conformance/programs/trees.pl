% Binary search trees.
insert(X, nil, t(nil, X, nil)).
insert(X, t(L, V, R), t(L1, V, R)) :- X < V, !, insert(X, L, L1).
insert(X, t(L, V, R), t(L, V, R1)) :- X > V, !, insert(X, R, R1).
insert(_, T, T).

build(Xs, T) :- foldl(insert, Xs, nil, T).

inorder(nil, []).
inorder(t(L, V, R), Xs) :- inorder(L, Ls), inorder(R, Rs), append(Ls, [V|Rs], Xs).

height(nil, 0).
height(t(L, _, R), H) :- height(L, HL), height(R, HR), H is max(HL, HR) + 1.

count_leaves(nil, 0).
count_leaves(t(nil, _, nil), 1) :- !.
count_leaves(t(L, _, R), N) :- count_leaves(L, NL), count_leaves(R, NR), N is NL + NR.

main :-
    build([5,3,8,1,4,7,9,2,6], T),
    inorder(T, Xs), write(Xs), nl,
    height(T, H), write(H), nl,
    count_leaves(T, C), write(C), nl,
    ( insert(4, T, T) -> write(already_there) ; write(added) ), nl.
