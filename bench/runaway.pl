% programs that never end: each system stops them with its own resource error
loop(X) :- loop(f(X)).
r(N) :- M is N + 1, r(M), true.
lb(N, L) :- M is N + 1, lb(M, [M|L]).
bench(term) :- loop(a).
bench(frames) :- r(0).
bench(list) :- lb(0, []).
