edge(a, b). edge(b, c). edge(c, d). edge(a, d). edge(d, e).
path(X, Y, [X, Y]) :- edge(X, Y).
path(X, Y, [X|P]) :- edge(X, Z), path(Z, Y, P).
reachable(X, Ys) :- setof(Y, P^path(X, Y, P), Ys).
main :- findall(P, path(a, e, P), Ps), length(Ps, N), write(N), nl,
    reachable(a, R), write(R), nl,
    ( path(e, a, _) -> writeln(cycle) ; writeln(acyclic) ),
    findall(L, (path(a, e, P2), length(P2, L)), Ls), min_list(Ls, Min), write(Min), nl.
:- initialization(main).
