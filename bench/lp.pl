% builds an N-deep term tail-recursively: every cell stays alive, so reclaiming
% the heap must cost time linear in what was built
lp(0, _) :- !.
lp(N, X) :- M is N - 1, lp(M, f(X)).
bench(N) :- lp(N, a).
