% deep non-tail recursion: N frames at once, and the heap of its arithmetic all dead
dr(0) :- !.
dr(N) :- M is N - 1, dr(M), true.
bench(N) :- dr(N).
