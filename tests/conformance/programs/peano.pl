% Peano numerals.
nat(0).
nat(s(X)) :- nat(X).

plus(0, Y, Y).
plus(s(X), Y, s(Z)) :- plus(X, Y, Z).

times(0, _, 0).
times(s(X), Y, Z) :- times(X, Y, W), plus(W, Y, Z).

to_int(0, 0).
to_int(s(X), N) :- to_int(X, N0), N is N0 + 1.

main :-
    plus(s(s(0)), s(0), R), write(R), nl,
    times(s(s(0)), s(s(s(0))), P), to_int(P, N), write(N), nl,
    findall(X-Y, plus(X, Y, s(s(0))), L), write(L), nl,
    findall(X, (nat(X), to_int(X, K), (K >= 3, ! ; fail)), F), write(F), nl.
