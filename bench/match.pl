% pattern matching over symbolic records: each pattern, fresh for each record, is matched against it with =
first(0, ann).
first(1, bob).
first(2, cy).
first(3, dora).
first(4, ed).
first(5, flo).
first(6, gus).
surname(0, smith).
surname(1, jones).
surname(2, brown).
surname(3, white).
surname(4, green).
dept(0, sales).
dept(1, stores).
dept(2, research).
dept(3, accounts).
city(0, york).
city(1, leeds).
city(2, hull).
city(3, bath).
city(4, derby).
city(5, ely).
skill(0, [prolog, lisp]).
skill(1, [c, prolog]).
skill(2, [lisp]).
skill(3, []).
skill(4, [ada, c, lisp]).
record(I, emp(name(F, L), dept(D), grade(G), addr(city(C), zip(Z, Z2)), skills(S), boss(name(BF, BL)))) :-
    A is I mod 7, first(A, F), B is I mod 5, surname(B, L), E is I mod 4, dept(E, D), G is I mod 9,
    H is (I * 7) mod 6, city(H, C), Z is I mod 13, Z2 is I mod 3, K is (I * 3) mod 5, skill(K, S),
    M is (I + 3) mod 7, first(M, BF), N is (I * 2) mod 5, surname(N, BL).
records(0, []) :- !.
records(I, [R|Rs]) :- record(I, R), I1 is I - 1, records(I1, Rs).
pattern(1, emp(name(_, smith), _, _, _, _, _)).
pattern(2, emp(_, dept(sales), _, addr(city(york), _), _, _)).
pattern(3, emp(name(F, _), _, _, _, _, boss(name(F, _)))).
pattern(4, emp(name(_, L), _, _, _, _, boss(name(_, L)))).
pattern(5, emp(_, _, grade(G), addr(_, zip(G, _)), _, _)).
pattern(6, emp(_, _, _, _, skills([prolog|_]), _)).
pattern(7, emp(_, _, _, _, skills([_, prolog|_]), _)).
pattern(8, emp(name(ann, _), dept(D), _, _, _, boss(name(_, jones)))) :- D \== stores.
pattern(9, emp(_, dept(research), grade(3), addr(city(hull), zip(_, 0)), _, _)).
pattern(10, emp(name(N, L), _, _, _, skills([_, _|_]), boss(name(N, L)))).
pattern(11, emp(_, _, _, addr(city(C), _), _, _)) :- C \== bath, C \== ely.
pattern(12, emp(name(gus, brown), dept(accounts), _, _, skills([ada|_]), _)).
count(_, [], N, N).
count(P, [R|Rs], N0, N) :- ( hit(P, R) -> N1 is N0 + 1 ; N1 = N0 ), count(P, Rs, N1, N).
hit(P, R) :- pattern(P, T), T = R.
scan(Rs, P, N) :- count(P, Rs, 0, N).
all(Rs, S) :- scan(Rs, 1, A), scan(Rs, 2, B), scan(Rs, 3, C), scan(Rs, 4, D), scan(Rs, 5, E), scan(Rs, 6, F),
    scan(Rs, 7, G), scan(Rs, 8, H), scan(Rs, 9, I), scan(Rs, 10, J), scan(Rs, 11, K), scan(Rs, 12, L),
    S is A + B + C + D + E + F + G + H + I + J + K + L.
upto(L, H, L) :- L =< H.
upto(L, H, X) :- L < H, L1 is L + 1, upto(L1, H, X).
run(K, Rs) :- upto(1, K, _), all(Rs, _), fail.
run(_, _).
bench(K) :- records(400, Rs), run(K, Rs), all(Rs, S), S = 799.
