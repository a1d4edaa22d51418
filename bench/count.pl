% a tail-recursive count: runs in bounded memory only with last-call savings
count(0).
count(N) :- N > 0, M is N - 1, count(M).
bench(K) :- count(K).
