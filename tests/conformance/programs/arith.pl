% Arithmetic and comparison.
gcd(X, 0, X) :- !.
gcd(X, Y, G) :- Z is X mod Y, gcd(Y, Z, G).

even(N) :- N mod 2 =:= 0.

power(_, 0, 1) :- !.
power(B, E, P) :- E1 is E - 1, power(B, E1, P1), P is B * P1.

main :-
    X is 17 mod 5, write(X), nl,
    Y is 17 // 5, write(Y), nl,
    Z is -17 // 5, write(Z), nl,
    M is -7 mod 3, write(M), nl,
    R is 7 rem -3, write(R), nl,
    gcd(48, 36, G), write(G), nl,
    ( even(10) -> write(even) ; write(odd) ), nl,
    ( 3 + 4 =:= 7 -> write(equal) ; write(different) ), nl,
    ( 2 * 3 =\= 7 -> write(not_equal) ; write(same) ), nl,
    ( 5 >= 5, 4 =< 5, 3 < 4, 6 > 1 -> write(comparisons_ok) ; write(bad) ), nl,
    power(2, 16, P), write(P), nl,
    A is max(3, 9) + min(2, 8), write(A), nl,
    B is abs(-12), write(B), nl,
    C is 2 ** 8, write(C), nl,
    D is truncate(7.9), write(D), nl,
    E is 1 << 5, write(E), nl,
    F is 12 /\ 10, write(F), nl.
