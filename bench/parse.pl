% a parser by difference lists over a word list: every parse of each sentence, with its tree
sentence(s(NP, VP), S0, S) :- np(NP, S0, S1), vp(VP, S1, S).
np(np(D, A, N, P), S0, S) :- det(D, S0, S1), adjs(A, S1, S2), noun(N, S2, S3), pps(P, S3, S).
np(np(N), S0, S) :- pname(N, S0, S).
np(np(N, P), S0, S) :- noun(N, S0, S1), pps(P, S1, S).
vp(vp(V, O, P), S0, S) :- verb(V, S0, S1), np(O, S1, S2), pps(P, S2, S).
vp(vp(V, P), S0, S) :- verb(V, S0, S1), pps(P, S1, S).
vp(vp(V, O, C), S0, S) :- verb(V, S0, S1), np(O, S1, S2), conj(C, S2, S).
adjs([], S, S).
adjs([A|As], S0, S) :- adj(A, S0, S1), adjs(As, S1, S).
pps([], S, S).
pps([P|Ps], S0, S) :- pp(P, S0, S1), pps(Ps, S1, S).
pp(pp(P, NP), S0, S) :- prep(P, S0, S1), np(NP, S1, S).
conj(and(VP), [and|S0], S) :- vp(VP, S0, S).
det(D, [D|S], S) :- isdet(D).
adj(A, [A|S], S) :- isadj(A).
noun(N, [N|S], S) :- isnoun(N).
pname(N, [N|S], S) :- isname(N).
verb(V, [V|S], S) :- isverb(V).
prep(P, [P|S], S) :- isprep(P).
isdet(the).
isdet(a).
isdet(every).
isdet(some).
isdet(this).
isadj(old).
isadj(young).
isadj(big).
isadj(small).
isadj(red).
isadj(quick).
isadj(lazy).
isadj(clever).
isnoun(man).
isnoun(woman).
isnoun(dog).
isnoun(cat).
isnoun(park).
isnoun(telescope).
isnoun(hill).
isnoun(house).
isnoun(garden).
isnoun(book).
isnoun(table).
isnoun(river).
isname(john).
isname(mary).
isname(paris).
isname(fido).
isverb(saw).
isverb(liked).
isverb(walked).
isverb(read).
isverb(found).
isverb(chased).
isprep(in).
isprep(on).
isprep(with).
isprep(near).
isprep(under).
isprep(by).
text(1, [the, old, man, saw, a, dog, in, the, park, with, a, telescope]).
text(2, [john, saw, the, big, red, house, on, the, hill, near, the, river]).
text(3, [every, clever, woman, read, a, book, on, the, table, in, the, garden, by, the, river]).
text(4, [mary, chased, the, quick, small, cat, under, the, table, and, found, fido, near, the, house]).
text(5, [some, lazy, dog, walked, in, the, park, near, the, river, with, john]).
text(6, [the, young, woman, liked, the, old, book, with, the, red, cat, in, the, house, on, the, hill]).
upto(L, H, L) :- L =< H.
upto(L, H, X) :- L < H, L1 is L + 1, upto(L1, H, X).
run(K) :- upto(1, K, _), text(_, W), sentence(_, W, []), fail.
run(_).
bench(K) :- run(K), text(4, W), sentence(s(np(mary), _), W, []).
