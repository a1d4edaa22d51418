% deep recursion: build and walk a list of N elements without last-call savings
build(0, []) :- !.
build(N, [N|T]) :- M is N - 1, build(M, T).
len([], 0).
len([_|T], N) :- len(T, M), N is M + 1.
bench(K) :- build(K, L), len(L, N), N = K.
