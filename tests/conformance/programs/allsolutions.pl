% findall, bagof and setof, with ^.
age(peter, 7).
age(ann, 11).
age(pat, 8).
age(tom, 5).
age(mike, 11).

class(a, peter).
class(b, ann).
class(a, pat).
class(b, tom).
class(a, mike).

main :-
    findall(N, age(N, _), Ns), write(Ns), nl,
    findall(N/A, (age(N, A), A > 7), Older), write(Older), nl,
    ( bagof(N, age(N, 11), B) -> write(B) ; write(none) ), nl,
    setof(A, N^age(N, A), Ages), write(Ages), nl,
    setof(A-N, age(N, A), Pairs), write(Pairs), nl,
    findall(C-Ms, bagof(M, class(C, M), Ms), ByClass), write(ByClass), nl,
    ( bagof(X, age(X, 99), L) -> write(L) ; write(bagof_failed) ), nl,
    findall(X, age(X, 99), E), write(E), nl,
    aggregate_all(count, age(_, _), Cnt), write(Cnt), nl,
    aggregate_all(sum(A), age(_, A), Total), write(Total), nl,
    aggregate_all(max(A), age(_, A), Oldest), write(Oldest), nl.
