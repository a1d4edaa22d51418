% a sequent prover for propositional logic (invertible rules first, branching ones last) over a set of formulas
prove(G, D) :- mem(A, G), mem(A, D), !.
prove(G, D) :- sel(and(A, B), G, G1), !, prove([A, B|G1], D).
prove(G, D) :- sel(or(A, B), D, D1), !, prove(G, [A, B|D1]).
prove(G, D) :- sel(imp(A, B), D, D1), !, prove([A|G], [B|D1]).
prove(G, D) :- sel(neg(A), G, G1), !, prove(G1, [A|D]).
prove(G, D) :- sel(neg(A), D, D1), !, prove([A|G], D1).
prove(G, D) :- sel(or(A, B), G, G1), !, prove([A|G1], D), prove([B|G1], D).
prove(G, D) :- sel(and(A, B), D, D1), !, prove(G, [A|D1]), prove(G, [B|D1]).
prove(G, D) :- sel(imp(A, B), G, G1), !, prove(G1, [A|D]), prove([B|G1], D).
mem(X, [X|_]).
mem(X, [_|T]) :- mem(X, T).
sel(X, [X|T], T).
sel(X, [H|T], [H|R]) :- sel(X, T, R).
chain(N, N, F, F) :- !.
chain(I, N, F0, F) :- J is I + 1, chain(J, N, and(imp(p(I), p(J)), F0), F).
chaining(N, imp(and(p(1), F), p(N))) :- chain(1, N, true, F).
formula(1, imp(and(imp(a, b), imp(b, c)), imp(a, c))).
formula(2, imp(or(a, and(b, c)), and(or(a, b), or(a, c)))).
formula(3, imp(neg(or(a, b)), and(neg(a), neg(b)))).
formula(4, imp(imp(imp(a, b), a), a)).
formula(5, imp(and(or(a, b), and(imp(a, c), imp(b, c))), c)).
formula(6, imp(and(or(p(1), p(2)), and(or(p(3), p(4)), and(neg(and(p(1), p(3))), and(neg(and(p(2), p(4))), and(neg(and(p(1), p(4))), neg(and(p(2), p(3)))))))), q)).
formula(7, or(imp(a, b), imp(b, a))).
formula(8, imp(and(imp(a, or(b, c)), and(imp(b, d), imp(c, d))), imp(a, d))).
formula(9, F) :- chaining(20, F).
theorem(I) :- formula(I, F), prove([], [F]).
all :- theorem(1), theorem(2), theorem(3), theorem(4), theorem(5), theorem(6), theorem(7), theorem(8), theorem(9).
upto(L, H, L) :- L =< H.
upto(L, H, X) :- L < H, L1 is L + 1, upto(L1, H, X).
run(K) :- upto(1, K, _), all, fail.
run(_).
bench(K) :- run(K), all.
