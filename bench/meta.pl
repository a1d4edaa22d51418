% a meta-interpreter running an object program that weighs the leaves of terms by their type tests
solve(true) :- !.
solve(and(A, B)) :- !, solve(A), solve(B).
solve(isvar(X)) :- !, var(X).
solve(notvar(X)) :- !, nonv(X).
solve(isint(X)) :- !, integer(X).
solve(isnum(X)) :- !, number(X).
solve(isatom(X)) :- !, atom(X).
solve(iscomp(X)) :- !, nonv(X), comp(X).
solve(add(X, Y, Z)) :- !, Z is X + Y.
solve(G) :- rule(G, B), solve(B).
nonv(X) :- var(X), !, fail.
nonv(_).
comp(X) :- atomic(X), !, fail.
comp(_).
rule(weigh(T, S0, S), and(isvar(T), add(S0, 1, S))).
rule(weigh(T, S0, S), and(notvar(T), and(isint(T), add(S0, T, S)))).
rule(weigh(T, S0, S), and(notvar(T), and(isnum(T), add(S0, 1000, S)))).
rule(weigh(T, S0, S), and(notvar(T), and(isatom(T), add(S0, 3, S)))).
rule(weigh(T, S0, S), and(iscomp(T), inside(T, S0, S))).
rule(inside(f(A, B), S0, S), and(weigh(A, S0, S1), weigh(B, S1, S))).
rule(inside(g(A), S0, S), weigh(A, S0, S)).
rule(inside(h(A, B, C), S0, S), and(weigh(A, S0, S1), and(weigh(B, S1, S2), weigh(C, S2, S)))).
gen(0, K, T) :- !, M is K mod 4, leaf(M, K, T).
gen(D, K, T) :- D1 is D - 1, K1 is (K * 5 + 3) mod 101, K2 is (K * 7 + 2) mod 103, M is K mod 3, node(M, D1, K1, K2, T).
node(0, D, K1, K2, f(A, B)) :- gen(D, K1, A), gen(D, K2, B).
node(1, D, K1, _, g(A)) :- gen(D, K1, A).
node(2, D, K1, K2, h(A, x, B)) :- gen(D, K1, A), gen(D, K2, B).
leaf(0, _, _).
leaf(1, K, K).
leaf(2, _, y).
leaf(3, K, g(K)).
weight(T, S) :- solve(weigh(T, 0, S)), !.
all(T) :- weight(T, _).
upto(L, H, L) :- L =< H.
upto(L, H, X) :- L < H, L1 is L + 1, upto(L1, H, X).
run(K, T) :- upto(1, K, _), all(T), fail.
run(_, _).
bench(K) :- gen(14, 1, T), run(K, T), weight(T, 6967).
