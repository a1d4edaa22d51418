% Making change and a small knapsack by search.
coins([25, 10, 5, 1]).

change(0, _, []) :- !.
change(Amount, [C|Cs], [C|Rest]) :- Amount >= C, !, A1 is Amount - C, change(A1, [C|Cs], Rest).
change(Amount, [_|Cs], Rest) :- change(Amount, Cs, Rest).

ways(0, _, 1) :- !.
ways(_, [], 0) :- !.
ways(A, _, 0) :- A < 0, !.
ways(A, [C|Cs], N) :- A1 is A - C, ways(A1, [C|Cs], N1), ways(A, Cs, N2), N is N1 + N2.

item(map, 9, 150).
item(compass, 13, 35).
item(water, 153, 200).
item(sandwich, 50, 160).
item(glucose, 15, 60).

subset_of([], []).
subset_of([X|Xs], [X|Ys]) :- subset_of(Xs, Ys).
subset_of([_|Xs], Ys) :- subset_of(Xs, Ys).

best(Limit, Best, Value) :-
    findall(I, item(I, _, _), Items),
    findall(V-S, (subset_of(Items, S), weight(S, W), W =< Limit, value(S, V)), All),
    max_member(Value-Best, All).
weight(S, W) :- foldl([I, A0, A]>>(item(I, Wi, _), A is A0 + Wi), S, 0, W).
value(S, V) :- findall(Vi, (member(I, S), item(I, _, Vi)), Vs), sum_list(Vs, V).

main :-
    coins(Cs), change(68, Cs, L), write(L), nl,
    ways(100, Cs, N), write(N), nl,
    best(100, B, V), write(B-V), nl.
