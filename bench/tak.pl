% Takeuchi's function, a classic of arithmetic and deep calls
tak(X, Y, Z, A) :- X =< Y, !, Z = A.
tak(X, Y, Z, A) :-
    X1 is X - 1, Y1 is Y - 1, Z1 is Z - 1,
    tak(X1, Y, Z, A1), tak(Y1, Z, X, A2), tak(Z1, X, Y, A3),
    tak(A1, A2, A3, A).
upto(L, H, L) :- L =< H.
upto(L, H, X) :- L < H, L1 is L + 1, upto(L1, H, X).
run(K) :- upto(1, K, _), tak(18, 12, 6, _), fail.
run(_).
bench(K) :- run(K), tak(18, 12, 6, 7).
