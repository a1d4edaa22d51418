% a tail-recursive arithmetic loop
count(0) :- !.
count(N) :- M is N - 1, count(M).
bench(K) :- count(K).
