% SEND + MORE = MONEY by generate and test with select/3.
digit_sel(D, L, R) :- select(D, L, R).

solve([S,E,N,D,M,O,R,Y]) :-
    Digits = [0,1,2,3,4,5,6,7,8,9],
    M = 1, select(M, Digits, D1),
    digit_sel(S, D1, D2), S > 0,
    digit_sel(E, D2, D3),
    digit_sel(N, D3, D4),
    digit_sel(D, D4, D5),
    digit_sel(O, D5, D6),
    digit_sel(R, D6, D7),
    digit_sel(Y, D7, _),
    1000*S + 100*E + 10*N + D + 1000*M + 100*O + 10*R + E =:=
        10000*M + 1000*O + 100*N + 10*E + Y.

main :- solve(L), write(L), nl.
