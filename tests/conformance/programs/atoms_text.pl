% Atoms and text.
main :-
    atom_codes(hello, Cs), write(Cs), nl,
    atom_codes(A, [0'h, 0'i]), write(A), nl,
    atom_chars(world, Ch), write(Ch), nl,
    atom_length(abcdef, L), write(L), nl,
    atom_concat(foo, bar, FB), write(FB), nl,
    findall(X+Y, atom_concat(X, Y, abc), Splits), write(Splits), nl,
    sub_atom(hello_world, B, 5, Af, world), write(B/Af), nl,
    findall(S, sub_atom(abc, _, 2, _, S), Subs), write(Subs), nl,
    atomic_list_concat([a, b, c], '-', J), write(J), nl,
    atomic_list_concat(Parts, ',', 'x,y,z'), write(Parts), nl,
    atomic_list_concat([one, 2, three], J2), write(J2), nl,
    upcase_atom(mixed, U), write(U), nl,
    char_code(C, 0'z), write(C), nl,
    atom_number('3.5', N), write(N), nl,
    number_codes(Num, "42"), Y2 is Num + 1, write(Y2), nl,
    term_to_atom(f(x, y), T), write(T), nl,
    atom_string(abc, Str), string_concat(Str, "def", SD), string_length(SD, SL), write(SL), nl.
