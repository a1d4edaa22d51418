% Paths in a directed graph, avoiding cycles.
edge(a, b).
edge(b, c).
edge(c, d).
edge(a, d).
edge(d, e).
edge(c, a).

path(X, Y, P) :- path(X, Y, [X], Q), reverse(Q, P).
path(X, X, V, V).
path(X, Y, V, P) :- edge(X, Z), \+ member(Z, V), path(Z, Y, [Z|V], P).

reachable(X, L) :- setof(Y, P^(path(X, Y, P), Y \== X), L).

main :-
    findall(P, path(a, e, P), Ps), write(Ps), nl,
    reachable(b, R), write(R), nl,
    aggregate_all(count, path(a, _, _), C), write(C), nl,
    ( path(e, a, _) -> write(e_reaches_a) ; write(e_is_a_sink) ), nl.
