% User-defined operators.
:- op(700, xfx, ===>).
:- op(200, xfy, and).
:- op(100, fy, not).

rule(a and b ===> c).
rule(c ===> d).
rule(not e ===> f).

fact(a).
fact(b).

holds(X) :- fact(X).
holds(X) :- rule(Cond ===> X), satisfied(Cond).

satisfied(A and B) :- !, satisfied(A), satisfied(B).
satisfied(not A) :- !, \+ holds(A).
satisfied(A) :- holds(A).

main :-
    ( holds(d) -> write(d_holds) ; write(d_fails) ), nl,
    ( holds(f) -> write(f_holds) ; write(f_fails) ), nl,
    X = (p and q), X = (L and R), write(L/R), nl,
    write_canonical(1 + 2 * 3), nl,
    Y = (1 + 2) * 3, Y = A * B, write(A), write(' '), write(B), nl.
