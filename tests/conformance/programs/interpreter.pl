% A vanilla meta-interpreter over a small program.
:- dynamic rule/2.

rule(app([], L, L), true).
rule(app([H|T], L, [H|R]), app(T, L, R)).
rule(nrev([], []), true).
rule(nrev([H|T], R), (nrev(T, RT), app(RT, [H], R))).

solve(true) :- !.
solve((A, B)) :- !, solve(A), solve(B).
solve(H) :- rule(H, B), solve(B).

depth(true, 0) :- !.
depth((A, B), D) :- !, depth(A, DA), depth(B, DB), D is max(DA, DB).
depth(H, D) :- rule(H, B), depth(B, D0), D is D0 + 1.

main :-
    solve(nrev([1,2,3,4], R)), write(R), nl,
    findall(X+Y, solve(app(X, Y, [a,b,c])), L), length(L, N), write(N), nl,
    depth(app([1,2,3], [4], _), D), write(D), nl.
