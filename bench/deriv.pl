% symbolic differentiation of four classic expressions
d(plus(U, V), X, plus(DU, DV)) :- !, d(U, X, DU), d(V, X, DV).
d(minus(U, V), X, minus(DU, DV)) :- !, d(U, X, DU), d(V, X, DV).
d(times(U, V), X, plus(times(DU, V), times(U, DV))) :- !, d(U, X, DU), d(V, X, DV).
d(quo(U, V), X, quo(minus(times(DU, V), times(U, DV)), pow(V, 2))) :- !, d(U, X, DU), d(V, X, DV).
d(pow(U, N), X, times(DU, times(N, pow(U, N1)))) :- integer(N), !, N1 is N - 1, d(U, X, DU).
d(neg(U), X, neg(DU)) :- !, d(U, X, DU).
d(ex(U), X, times(ex(U), DU)) :- !, d(U, X, DU).
d(lg(U), X, quo(DU, U)) :- !, d(U, X, DU).
d(X, X, 1) :- !.
d(_, _, 0).
ops8(E) :- d(times(plus(x, 1), times(plus(pow(x, 2), 2), plus(pow(x, 3), 3))), x, E).
divide10(E) :- d(quo(quo(quo(quo(quo(quo(quo(quo(quo(quo(x, x), x), x), x), x), x), x), x), x), x), x, E).
log10(E) :- d(lg(lg(lg(lg(lg(lg(lg(lg(lg(lg(x)))))))))), x, E).
times10(E) :- d(times(times(times(times(times(times(times(times(times(x, x), x), x), x), x), x), x), x), x), x, E).
all :- ops8(_), divide10(_), log10(_), times10(_).
upto(L, H, L) :- L =< H.
upto(L, H, X) :- L < H, L1 is L + 1, upto(L1, H, X).
run(K) :- upto(1, K, _), all, fail.
run(_).
bench(K) :- run(K), log10(quo(_, lg(_))).
