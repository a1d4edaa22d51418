% Accumulator style: sums, counts and factorials.
sum([], S, S).
sum([X|Xs], A, S) :- A1 is A + X, sum(Xs, A1, S).

count_pos([], 0).
count_pos([X|Xs], N) :- X > 0, !, count_pos(Xs, N0), N is N0 + 1.
count_pos([_|Xs], N) :- count_pos(Xs, N).

fact(0, 1) :- !.
fact(N, F) :- N > 0, N1 is N - 1, fact(N1, F1), F is N * F1.

fact_acc(N, F) :- fact_acc(N, 1, F).
fact_acc(0, F, F) :- !.
fact_acc(N, A, F) :- A1 is A * N, N1 is N - 1, fact_acc(N1, A1, F).

fib(0, 0).
fib(1, 1).
fib(N, F) :- N > 1, A is N - 1, B is N - 2, fib(A, FA), fib(B, FB), F is FA + FB.

main :-
    sum([1,2,3,4,5], 0, S), write(S), nl,
    count_pos([1,-2,3,0,5], C), write(C), nl,
    fact(10, F), write(F), nl,
    fact_acc(6, F6), write(F6), nl,
    fib(15, Fib), write(Fib), nl.
