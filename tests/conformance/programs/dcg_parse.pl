% Grammar rules that build a parse tree and evaluate expressions.
expr(V) --> term(T), expr_rest(T, V).
expr_rest(A, V) --> [+], !, term(T), { A1 is A + T }, expr_rest(A1, V).
expr_rest(A, V) --> [-], !, term(T), { A1 is A - T }, expr_rest(A1, V).
expr_rest(V, V) --> [].
term(V) --> factor(F), term_rest(F, V).
term_rest(A, V) --> [*], !, factor(F), { A1 is A * F }, term_rest(A1, V).
term_rest(V, V) --> [].
factor(N) --> [N], { number(N) }.
factor(V) --> ['('], expr(V), [')'].

digits([D|T]) --> digit(D), digits(T).
digits([D]) --> digit(D).
digit(D) --> [D], { code_type(D, digit) }.

greeting --> "hello", " ", name.
name --> "world".
name --> "prolog".

main :-
    phrase(expr(V), [2, +, 3, *, 4]), write(V), nl,
    phrase(expr(W), ['(', 2, +, 3, ')', *, 4, -, 1]), write(W), nl,
    phrase(digits(Ds), `123`, Rest), atom_codes(A, Ds), write(A-Rest), nl,
    ( phrase(greeting, `hello prolog`) -> write(greeted) ; write(not_greeted) ), nl.
