% Symbolic differentiation with simplification.
d(X, X, 1) :- !.
d(C, _, 0) :- atomic(C), !.
d(U + V, X, DU + DV) :- d(U, X, DU), d(V, X, DV).
d(U - V, X, DU - DV) :- d(U, X, DU), d(V, X, DV).
d(U * V, X, DU * V + U * DV) :- d(U, X, DU), d(V, X, DV).
d(U ^ N, X, N * U ^ N1 * DU) :- integer(N), N1 is N - 1, d(U, X, DU).

simp(E, E) :- atomic(E), !.
simp(E, S) :- E =.. [Op, A, B], simp(A, SA), simp(B, SB), s(Op, SA, SB, S).
s(+, 0, B, B) :- !.
s(+, A, 0, A) :- !.
s(*, 0, _, 0) :- !.
s(*, _, 0, 0) :- !.
s(*, 1, B, B) :- !.
s(*, A, 1, A) :- !.
s(Op, A, B, V) :- number(A), number(B), !, E =.. [Op, A, B], V is E.
s(Op, A, B, E) :- E =.. [Op, A, B].

main :-
    d(x * x + 3 * x, x, D), simp(D, S), write(S), nl,
    d(x ^ 3, x, D2), simp(D2, S2), write(S2), nl,
    d(5, x, D3), write(D3), nl.
