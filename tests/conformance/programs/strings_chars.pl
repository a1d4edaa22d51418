% Character processing: words, vowels, palindromes, caesar cipher.
vowel(C) :- member(C, [a,e,i,o,u]).

count_vowels(Atom, N) :- atom_chars(Atom, Cs), include(vowel, Cs, Vs), length(Vs, N).

palindrome(Atom) :- atom_chars(Atom, Cs), reverse(Cs, Cs).

shift(K, C, D) :-
    ( C >= 0'a, C =< 0'z -> D is (C - 0'a + K) mod 26 + 0'a ; D = C ).
caesar(K, Plain, Cipher) :- atom_codes(Plain, Ps), maplist(shift(K), Ps, Cs), atom_codes(Cipher, Cs).

capitalise(W, C) :- atom_chars(W, [F|R]), upcase_atom(F, FU), atom_chars(FU, [FC]), atom_chars(C, [FC|R]).

main :-
    count_vowels(programming, N), write(N), nl,
    ( palindrome(racecar) -> write(yes) ; write(no) ), nl,
    ( palindrome(prolog) -> write(yes) ; write(no) ), nl,
    caesar(3, hello, C), write(C), nl,
    caesar(23, C, P), write(P), nl,
    atomic_list_concat(Words, ' ', 'the quick brown fox'), maplist(capitalise, Words, Caps),
    atomic_list_concat(Caps, ' ', Title), write(Title), nl,
    downcase_atom('MiXeD', Low), write(Low), nl,
    ( char_type(a, alpha), code_type(0'7, digit(W)) -> write(weight(W)) ; write(no_types) ), nl.
