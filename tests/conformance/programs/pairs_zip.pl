% Zipping, counting occurrences and run-length encoding.
zip([], [], []).
zip([X|Xs], [Y|Ys], [X-Y|Zs]) :- zip(Xs, Ys, Zs).

occurrences(_, [], 0).
occurrences(X, [X|T], N) :- !, occurrences(X, T, N0), N is N0 + 1.
occurrences(X, [_|T], N) :- occurrences(X, T, N).

frequencies(L, Fs) :- sort(L, U), findall(X-N, (member(X, U), occurrences(X, L, N)), Fs).

rle([], []).
rle([X|Xs], [N-X|R]) :- take_same(X, Xs, 1, N, Rest), rle(Rest, R).
take_same(X, [X|Xs], N0, N, Rest) :- !, N1 is N0 + 1, take_same(X, Xs, N1, N, Rest).
take_same(_, Rest, N, N, Rest).

main :-
    zip([a,b,c], [1,2,3], Z), write(Z), nl,
    pairs_keys_values(Z, Ks, Vs), write(Ks-Vs), nl,
    frequencies([b,a,c,a,b,a], F), write(F), nl,
    rle([a,a,b,c,c,c,a], R), write(R), nl,
    keysort([3-c, 1-a, 2-b], KS), pairs_values(KS, PV), write(PV), nl.
