count_vowels(Atom, N) :- atom_chars(Atom, Cs), include(vowel, Cs, Vs), length(Vs, N).
vowel(C) :- member(C, [a, e, i, o, u]).
capital(W, C) :- atom_chars(W, [F|R]), upcase_atom(F, U), atom_chars(U, [UF]), atom_chars(C, [UF|R]).
main :- count_vowels(programming, N), write(N), nl,
    capital(prolog, C), write(C), nl,
    atomic_list_concat([a, b, c], '-', J), write(J), nl,
    atomic_list_concat(Parts, ',', 'x,y,z'), write(Parts), nl,
    atom_codes(hi, Codes), write(Codes), nl,
    atom_length(hello, L), write(L), nl,
    maplist(count_vowels, [sky, tree, aeiou], Ns), write(Ns), nl,
    ( sub_atom(hello, B, 2, _, ll) -> write(B) ; write(none) ), nl.
:- initialization(main).
