% Term inspection and construction.
main :-
    T = point(1, 2, 3),
    functor(T, N, A), write(N/A), nl,
    arg(2, T, X), write(X), nl,
    T =.. L, write(L), nl,
    T2 =.. [line, a, b], write(T2), nl,
    functor(F, box, 2), F = box(p, q), write(F), nl,
    copy_term(f(Y, Y, Z), C), C = f(1, W, 3), write(W), nl,
    ( var(Y) -> write(y_still_free) ; write(y_bound) ), nl,
    ( atom(foo), number(3), integer(3), float(3.0), atomic("s"), compound(f(x)),
      is_list([1,2]), callable(foo), ground(f(a)), nonvar(a) -> write(types_ok) ; write(types_bad) ), nl,
    ( compound(foo) -> write(odd) ; write(atom_not_compound) ), nl,
    term_variables(f(P, g(Q, P), R), Vs), length(Vs, NV), write(NV), nl,
    ( f(a, B1) == f(a, B1) -> write(identical) ; write(not_identical) ), nl,
    ( f(a, _) \== f(a, _) -> write(distinct_vars) ; write(same_vars) ), nl,
    ( a \= b -> write(not_unifiable) ; true ), nl,
    Q = P, R = Z, B1 = Z.
