% An interpreter for a tiny imperative language.
run([], Env, Env).
run([S|Ss], Env0, Env) :- exec(S, Env0, Env1), run(Ss, Env1, Env).

exec(assign(V, E), Env0, Env) :- eval(E, Env0, X), update(V, X, Env0, Env).
exec(while(C, Body), Env0, Env) :-
    (   eval(C, Env0, 1)
    ->  run(Body, Env0, Env1), exec(while(C, Body), Env1, Env)
    ;   Env = Env0
    ).
exec(print(E), Env, Env) :- eval(E, Env, X), write(X), nl.

eval(N, _, N) :- number(N), !.
eval(V, Env, X) :- atom(V), !, memberchk(V=X, Env).
eval(A+B, Env, X) :- eval(A, Env, XA), eval(B, Env, XB), X is XA + XB.
eval(A*B, Env, X) :- eval(A, Env, XA), eval(B, Env, XB), X is XA * XB.
eval(A-B, Env, X) :- eval(A, Env, XA), eval(B, Env, XB), X is XA - XB.
eval(A<B, Env, X) :- eval(A, Env, XA), eval(B, Env, XB), ( XA < XB -> X = 1 ; X = 0 ).

update(V, X, [], [V=X]).
update(V, X, [V=_|T], [V=X|T]) :- !.
update(V, X, [P|T], [P|T1]) :- update(V, X, T, T1).

main :-
    Prog = [ assign(i, 0), assign(f, 1),
             while(i < 5, [assign(i, i+1), assign(f, f*i), print(f)]) ],
    run(Prog, [], Env),
    write(Env), nl.
