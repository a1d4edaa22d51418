% term rewriting to a normal form: rules applied bottom-up, pass after pass, until a pass changes nothing (tested with =)
rule(plus(zero, X), X).
rule(plus(X, zero), X).
rule(times(one, X), X).
rule(times(X, one), X).
rule(times(zero, _), zero).
rule(times(_, zero), zero).
rule(minus(X, zero), X).
rule(minus(X, X), zero).
rule(neg(neg(X)), X).
rule(neg(zero), zero).
rule(plus(X, X), times(two, X)).
rule(plus(neg(X), X), zero).
rule(times(two, times(two, X)), times(four, X)).
step(plus(A, B), R) :- !, step(A, A1), step(B, B1), top(plus(A1, B1), R).
step(times(A, B), R) :- !, step(A, A1), step(B, B1), top(times(A1, B1), R).
step(minus(A, B), R) :- !, step(A, A1), step(B, B1), top(minus(A1, B1), R).
step(neg(A), R) :- !, step(A, A1), top(neg(A1), R).
step(T, T).
top(T, R) :- rule(T, R), !.
top(T, T).
normal(T, N) :- step(T, T1), ( T1 = T -> N = T ; normal(T1, N) ).
gen(0, K, T) :- !, M is K mod 6, leaf(M, T).
gen(D, K, T) :- D1 is D - 1, K1 is (K * 5 + 3) mod 101, K2 is (K * 7 + 2) mod 103, gen(D1, K1, A), gen(D1, K2, B), M is K mod 5, node(M, A, B, T).
node(0, A, B, plus(A, B)).
node(1, A, B, times(A, B)).
node(2, A, B, minus(A, B)).
node(3, A, B, plus(neg(A), B)).
node(4, A, B, times(neg(neg(A)), plus(B, zero))).
leaf(0, zero).
leaf(1, one).
leaf(2, x).
leaf(3, y).
leaf(4, neg(neg(y))).
leaf(5, times(one, x)).
size(T, 1) :- atomic(T), !.
size(neg(A), S) :- !, size(A, S1), S is S1 + 1.
size(T, S) :- arg(1, T, A), arg(2, T, B), size(A, SA), size(B, SB), S is SA + SB + 1.
all([]).
all([T|Ts]) :- normal(T, _), all(Ts).
upto(L, H, L) :- L =< H.
upto(L, H, X) :- L < H, L1 is L + 1, upto(L1, H, X).
run(K, Ts) :- upto(1, K, _), all(Ts), fail.
run(_, _).
bench(K) :- gen(7, 1, T), gen(7, 2, U), gen(7, 3, V), gen(8, 4, W), run(K, [T, U, V, W]), normal(T, N), size(N, 121).
