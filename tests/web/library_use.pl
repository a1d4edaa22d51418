% A program that uses library predicates it does not define: its distribution file carries them.
lengths(Words, Pairs) :- findall(W-N, (member(W, Words), atom_length(W, N)), Pairs).
ordered(List, Sorted) :- msort(List, Sorted).
