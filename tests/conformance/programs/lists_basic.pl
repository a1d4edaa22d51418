% Classic list predicates written by hand.
my_append([], L, L).
my_append([H|T], L, [H|R]) :- my_append(T, L, R).

my_member(X, [X|_]).
my_member(X, [_|T]) :- my_member(X, T).

my_length([], 0).
my_length([_|T], N) :- my_length(T, N0), N is N0 + 1.

my_reverse(L, R) :- rev(L, [], R).
rev([], A, A).
rev([H|T], A, R) :- rev(T, [H|A], R).

last_of([X], X).
last_of([_|T], X) :- last_of(T, X).

main :-
    my_append([1,2], [3,4], L), write(L), nl,
    findall(X-Y, my_append(X, Y, [a,b]), Splits), write(Splits), nl,
    ( my_member(c, [a,b,c]) -> write(found) ; write(missing) ), nl,
    my_length([a,b,c,d], N), write(N), nl,
    my_reverse([1,2,3,4,5], R), write(R), nl,
    last_of([x,y,z], La), write(La), nl.
