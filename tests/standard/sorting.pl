quicksort([], []).
quicksort([H|T], S) :- partition(H, T, L, G), quicksort(L, SL), quicksort(G, SG), append(SL, [H|SG], S).
partition(_, [], [], []).
partition(P, [X|Xs], [X|L], G) :- X =< P, !, partition(P, Xs, L, G).
partition(P, [X|Xs], L, [X|G]) :- partition(P, Xs, L, G).
nrev([], []).
nrev([H|T], R) :- nrev(T, RT), append(RT, [H], R).
main :- quicksort([3, 1, 4, 1, 5, 9, 2, 6], S), write(S), nl,
    nrev([a, b, c, d], R), write(R), nl,
    msort([c, a, b, a], M), write(M), nl,
    sort(0, @>=, [3, 1, 2, 3], D), write(D), nl,
    length(S, N), sum_list(S, Sum), max_list(S, Max), format("~d ~d ~d~n", [N, Sum, Max]).
:- initialization(main).
