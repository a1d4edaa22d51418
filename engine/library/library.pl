% The library: predicates found when a program calls one it does not define itself.
% Written in the dialect; names beginning with $ are the library's own (natives among them).
% Each clause starts in the first column; a line that starts with a blank continues it.

% ---- control
$call(G) :- $goal(G, K, A, B), $call(K, A, B).
$call(0, G, _) :- call(G).
$call(1, A, B) :- $call(A), $call(B).
$call(2, A, B) :- $call(A) ; $call(B).
$call(3, C, T) :- $call(C), !, $call(T).
$call(4, CT, E) :- $goal(CT, _, C, T), ( $call(C) -> $call(T) ; $call(E) ).
$call(5, G, _) :- \+ $call(G).
$call(6, _, _).
once(G) :- $call(G), !.
ignore(G) :- ( $call(G) -> true ; true ).
forall(C, A) :- \+ ( $call(C), \+ $call(A) ).
catch(G, C, R) :- $catch(G, C, R, _).
$catch(G, _, _, Id) :- $catch_enter(Id), $call(G), ( $catch_exit(Id, 2) -> ! ; $catch_left(Id) ).
$catch(_, C, R, _) :- $catch_ball(B), $catch_match(B, C, R).
$catch_left(Id) :- $catch_exit(Id, 0).
$catch_left(Id) :- $catch_exit(Id, 1), fail.
$catch_match(B, B, R) :- !, $call(R).
$catch_match(B, _, _) :- $throw(B).
throw(Ball) :- $throw(Ball).
nonvar(X) :- novar(X).
compound(X) :- $kind(X, 4).
callable(X) :- $kind(X, K), $callable(K).
$callable(2).
$callable(4).
is_list(X) :- $is_list(X).
ground(X) :- term_variables(X, []).

% ---- all solutions
findall(T, G, L) :- $fa_begin(R), ( $call(G), $fa_add(R, T), fail ; true ), $fa_collect(R, L).
findall(T, G, L, Tail) :- findall(T, G, L0), append(L0, Tail, L).
aggregate_all(count, G, N) :- !, findall(x, G, L), length(L, N).
aggregate_all(sum(E), G, S) :- !, findall(E, G, L), sum_list(L, S).
aggregate_all(max(E), G, M) :- !, findall(E, G, L), L = [_|_], max_list(L, M).
aggregate_all(min(E), G, M) :- !, findall(E, G, L), L = [_|_], min_list(L, M).
aggregate_all(bag(E), G, L) :- !, findall(E, G, L).
aggregate_all(set(E), G, S) :- !, findall(E, G, L), sort(L, S).
aggregate_all(count(T), G, N) :- findall(T, G, L), length(L, N).
bagof(T, G, L) :- $free_goal(T, G, W, Goal), $bagof(W, T, Goal, L).
$bagof([], T, Goal, L) :- !, findall(T, Goal, L), L = [_|_].
$bagof(W, T, Goal, L) :- findall(W-T, Goal, Pairs), Pairs = [_|_], $keysort(Pairs, Sorted),
  $groups(Sorted, Groups), member(W-L, Groups).
setof(T, G, S) :- bagof(T, G, L), sort(L, S).
$groups([], []).
$groups([W-T|Rest], [W-[T|Ts]|Groups]) :- $same_key(W, Rest, Ts, Others), $groups(Others, Groups).
$same_key(W, [W1-T|Rest], [T|Ts], Others) :- $variant(W, W1), !, W = W1, $same_key(W, Rest, Ts, Others).
$same_key(_, Rest, [], Rest).

% ---- meta-calls over lists
maplist(_, []).
maplist(G, [X|Xs]) :- call(G, X), maplist(G, Xs).
maplist(_, [], []).
maplist(G, [X|Xs], [Y|Ys]) :- call(G, X, Y), maplist(G, Xs, Ys).
maplist(_, [], [], []).
maplist(G, [X|Xs], [Y|Ys], [Z|Zs]) :- call(G, X, Y, Z), maplist(G, Xs, Ys, Zs).
maplist(_, [], [], [], []).
maplist(G, [X|Xs], [Y|Ys], [Z|Zs], [W|Ws]) :- call(G, X, Y, Z, W), maplist(G, Xs, Ys, Zs, Ws).
foldl(G, L, V0, V) :- $foldl(L, G, V0, V).
$foldl([], _, V, V).
$foldl([X|Xs], G, V0, V) :- call(G, X, V0, V1), $foldl(Xs, G, V1, V).
foldl(G, L1, L2, V0, V) :- $foldl(L1, L2, G, V0, V).
$foldl([], [], _, V, V).
$foldl([X|Xs], [Y|Ys], G, V0, V) :- call(G, X, Y, V0, V1), $foldl(Xs, Ys, G, V1, V).
foldl(G, L1, L2, L3, V0, V) :- $foldl(L1, L2, L3, G, V0, V).
$foldl([], [], [], _, V, V).
$foldl([X|Xs], [Y|Ys], [Z|Zs], G, V0, V) :- call(G, X, Y, Z, V0, V1), $foldl(Xs, Ys, Zs, G, V1, V).
include(_, [], []).
include(G, [X|Xs], L) :- ( call(G, X) -> L = [X|R] ; L = R ), include(G, Xs, R).
exclude(_, [], []).
exclude(G, [X|Xs], L) :- ( call(G, X) -> L = R ; L = [X|R] ), exclude(G, Xs, R).
partition(_, [], [], []).
partition(G, [X|Xs], I, E) :- ( call(G, X) -> I = [X|I1], E = E1 ; I = I1, E = [X|E1] ),
  partition(G, Xs, I1, E1).

% ---- lists
append([], L, L).
append([H|T], L, [H|R]) :- append(T, L, R).
append([], []).
append([L|Ls], As) :- append(L, Ws, As), append(Ls, Ws).
member(X, [X|_]).
member(X, [_|T]) :- member(X, T).
memberchk(X, L) :- member(X, L), !.
length(L, N) :- var(N), !, $length(L, 0, N).
length(L, N) :- integer(N), N >= 0, $make_list(N, L).
$length([], N, N).
$length([_|T], K, N) :- K1 is K + 1, $length(T, K1, N).
$make_list(0, L) :- !, L = [].
$make_list(N, [_|T]) :- M is N - 1, $make_list(M, T).
reverse(L, R) :- $reverse(L, [], R).
$reverse([], R, R).
$reverse([H|T], A, R) :- $reverse(T, [H|A], R).
nth0(I, L, E) :- integer(I), !, I >= 0, $nth(L, I, E).
nth0(I, L, E) :- var(I), $nth_var(L, E, 0, I).
nth1(I, L, E) :- integer(I), !, I >= 1, I0 is I - 1, $nth(L, I0, E).
nth1(I, L, E) :- var(I), $nth_var(L, E, 1, I).
$nth([H|_], 0, E) :- !, E = H.
$nth([_|T], I, E) :- I1 is I - 1, $nth(T, I1, E).
$nth_var([H|_], H, B, B).
$nth_var([_|T], E, B0, I) :- B1 is B0 + 1, $nth_var(T, E, B1, I).
last([X], X) :- !.
last([_|T], X) :- last(T, X).
select(X, [X|T], T).
select(X, [H|T], [H|R]) :- select(X, T, R).
selectchk(X, L, R) :- select(X, L, R), !.
select(X, Xs, Y, Ys) :- $select4(Xs, X, Y, Ys).
$select4([X|T], X, Y, [Y|T]).
$select4([H|T], X, Y, [H|T2]) :- $select4(T, X, Y, T2).
exclude_one(_, [], []).
subtract([], _, []).
subtract([H|T], L, R) :- ( memberchk(H, L) -> R = R1 ; R = [H|R1] ), subtract(T, L, R1).
intersection([], _, []).
intersection([H|T], L, R) :- ( memberchk(H, L) -> R = [H|R1] ; R = R1 ), intersection(T, L, R1).
union([], L, L).
union([H|T], L, R) :- ( memberchk(H, L) -> R = R1 ; R = [H|R1] ), union(T, L, R1).
delete([], _, []).
delete([H|T], X, R) :- ( H \= X -> R = [H|R1] ; R = R1 ), delete(T, X, R1).
exclude_all(_, [], []).
list_to_set(L, S) :- $list_to_set(L, [], S).
$list_to_set([], _, []).
$list_to_set([H|T], Seen, R) :- ( memberchk(H, Seen) -> R = R1 ; R = [H|R1] ), $list_to_set(T, [H|Seen], R1).
sum_list(L, S) :- $sum_list(L, 0, S).
sumlist(L, S) :- $sum_list(L, 0, S).
$sum_list([], S, S).
$sum_list([H|T], A, S) :- A1 is A + H, $sum_list(T, A1, S).
max_list([H|T], M) :- $max_list(T, H, M).
$max_list([], M, M).
$max_list([H|T], A, M) :- ( H > A -> A1 = H ; A1 = A ), $max_list(T, A1, M).
min_list([H|T], M) :- $min_list(T, H, M).
$min_list([], M, M).
$min_list([H|T], A, M) :- ( H < A -> A1 = H ; A1 = A ), $min_list(T, A1, M).
max_member(M, L) :- $max_member(L, M).
$max_member([H|T], M) :- $max_member(T, H, M).
$max_member([], M, M).
$max_member([H|T], A, M) :- ( H @> A -> $max_member(T, H, M) ; $max_member(T, A, M) ).
min_member(M, L) :- $min_member(L, M).
$min_member([H|T], M) :- $min_member(T, H, M).
$min_member([], M, M).
$min_member([H|T], A, M) :- ( H @< A -> $min_member(T, H, M) ; $min_member(T, A, M) ).
numlist(L, H, []) :- L > H, !.
numlist(L, H, [L|T]) :- L1 is L + 1, numlist(L1, H, T).
permutation([], []).
permutation(L, [H|T]) :- select(H, L, R), permutation(R, T).
flatten(L, F) :- $flatten(L, [], F0), !, F = F0.
$flatten(V, T, [V|T]) :- var(V), !.
$flatten([], T, T) :- !.
$flatten([H|Rest], T, F) :- !, $flatten(H, F1, F), $flatten(Rest, T, F1).
$flatten(A, T, [A|T]).
exclude_none(_, [], []).
sort(L, S) :- $sort(L, 0, S).
msort(L, S) :- $sort(L, 1, S).
keysort(L, S) :- $keysort(L, S).
sort(K, O, L, S) :- $sort4(K, O, L, S).
predsort(P, L, Sorted) :- length(L, N), ( N < 2 -> $predsort_small(P, L, Sorted) ;
  H is N // 2, $split_at(H, L, A, B), predsort(P, A, SA), predsort(P, B, SB), $predmerge(P, SA, SB, Sorted) ).
$predsort_small(_, [], []).
$predsort_small(_, [X], [X]).
$split_at(0, L, [], L) :- !.
$split_at(N, [H|T], [H|A], B) :- M is N - 1, $split_at(M, T, A, B).
$predmerge(_, [], L, L) :- !.
$predmerge(_, L, [], L) :- !.
$predmerge(P, [A|As], [B|Bs], R) :- call(P, O, A, B), $predmerge(O, P, A, As, B, Bs, R).
$predmerge(<, P, A, As, B, Bs, [A|R]) :- $predmerge(P, As, [B|Bs], R).
$predmerge(>, P, A, As, B, Bs, [B|R]) :- $predmerge(P, [A|As], Bs, R).
$predmerge(=, P, A, As, _, Bs, [A|R]) :- $predmerge(P, As, Bs, R).
pairs_keys_values([], [], []).
pairs_keys_values([K-V|T], [K|Ks], [V|Vs]) :- pairs_keys_values(T, Ks, Vs).
pairs_keys([], []).
pairs_keys([K-_|T], [K|Ks]) :- pairs_keys(T, Ks).
pairs_values([], []).
pairs_values([_-V|T], [V|Vs]) :- pairs_values(T, Vs).
sumlist_none(_, []).
exclude_last(_, []).
between(L, H, X) :- integer(X), !, X >= L, X =< H.
between(L, inf, X) :- !, $between(L, X).
between(L, infinite, X) :- !, $between(L, X).
between(L, H, X) :- L =< H, $between(L, H, X).
$between(L, _, L).
$between(L, H, X) :- L < H, L1 is L + 1, $between(L1, H, X).
$between(L, L).
$between(L, X) :- L1 is L + 1, $between(L1, X).
succ(X, Y) :- integer(X), !, X >= 0, Y is X + 1.
succ(X, Y) :- integer(Y), Y > 0, X is Y - 1.
plus(X, Y, Z) :- integer(X), integer(Y), !, Z is X + Y.
plus(X, Y, Z) :- integer(X), integer(Z), !, Y is Z - X.
plus(X, Y, Z) :- integer(Y), integer(Z), X is Z - Y.
compare(O, A, B) :- $compare(O, A, B).

% ---- atoms and text
atom_codes(A, L) :- $text(0, A, L).
atom_chars(A, L) :- $text(1, A, L).
char_code(C, N) :- $text(2, C, N).
atom_length(A, N) :- $text(3, A, N).
number_codes(N, L) :- $text(4, N, L).
number_chars(N, L) :- $text(5, N, L).
atom_number(A, N) :- $text(6, A, N).
atom_string(A, S) :- $text(7, A, S).
upcase_atom(A, U) :- $text(8, A, U).
downcase_atom(A, U) :- $text(9, A, U).
term_to_atom(T, A) :- $text(10, T, A).
string_chars(S, L) :- $text(11, S, L).
string_codes(S, L) :- $text(12, S, L).
string_to_atom(S, A) :- $text(13, S, A).
number_string(N, S) :- $text(14, N, S).
string_length(S, N) :- $text(3, S, N).
atom_to_term(A, T, []) :- $text(15, A, T).
string_concat(A, B, C) :- atom_concat(A, B, C).
atom_concat(A, B, C) :- $concat(A, B, C), !.
atom_concat(A, B, C) :- novar(C), atom_chars(C, L), append(LA, LB, L), atom_chars(A, LA), atom_chars(B, LB).
sub_atom(A, B, L, After, Sub) :- atom_chars(A, Cs), append(Before, Rest, Cs), length(Before, B),
  append(SubCs, AfterCs, Rest), length(SubCs, L), length(AfterCs, After), atom_chars(Sub, SubCs).
sub_string(A, B, L, After, Sub) :- sub_atom(A, B, L, After, Sub).
atomic_list_concat(L, A) :- $join(L, '', A).
atomic_list_concat(L, Sep, A) :- novar(L), $join(L, Sep, A0), !, A = A0.
atomic_list_concat(L, Sep, A) :- $split(A, Sep, L).
split_string(S, Sep, Pad, L) :- $split_string(S, Sep, Pad, L).
char_type(C, T) :- $char_type(C, T).
code_type(C, T) :- $char_type(C, T).
string(S) :- $kind(S, 3).
text_concat(A, B, C) :- atom_concat(A, B, C).

% ---- terms
copy_term(T, C) :- $copy_term(T, C).
term_variables(T, L) :- $term_variables(T, L).
numbervars(T, S, E) :- $numbervars(T, S, E).
tab(N) :- N > 0, !, print(' '), M is N - 1, tab(M).
tab(_).
tab(_, N) :- tab(N).
nl(_) :- nl.
write(T) :- $write(0, T).
print(T) :- $write(1, T).
writeq(T) :- $write(1, T).
write_canonical(T) :- $write(1, T).
write_term(T, _) :- $write(0, T).
writeln(T) :- $write(0, T), nl.
write(_, T) :- $write(0, T).
writeln(_, T) :- $write(0, T), nl.
writeq(_, T) :- $write(1, T).
format(F) :- $format(F, []).
format(F, A) :- $format(F, A).
format(_, F, A) :- $format(F, A).
writef(F) :- $format(F, []).
writef(F, A) :- $writef(F, A).

% ---- grammar rules
phrase(G, L) :- phrase(G, L, []).
phrase(G, L, R) :- call(G, L, R).
$dcg_terminals([], S, S).
$dcg_terminals([H|T], [H|S0], S) :- $dcg_terminals(T, S0, S).
$dcg_string(Text, S0, S) :- string_codes(Text, Codes), $dcg_terminals(Codes, S0, S).

% ---- standard mode's retract/1: the first fact that unifies, not only an identical one
$retract(H) :- functor(H, N, A), PI =.. [/, N, A], factstolist(PI, Facts), $first_unifying(Facts, H, 1, K), !,
  retracti(K, PI).
$retract(C) :- retract(C).
% standard mode's retractall/1: every fact that unifies with the head (Name/Arity as the dialect's)
$retractall(N/A) :- !, retractall(N/A).
$retractall(H) :- \+ \+ $retract(H), !, $retractall(H).
$retractall(_).
$first_unifying([F|Fs], H, K0, K) :- ( F = H -> K = K0 ; K1 is K0 + 1, $first_unifying(Fs, H, K1, K) ).

% ---- reading terms from the program's input
read(T) :- $read(Got), $read_take(Got, T).
read_term(T, _) :- read(T).
read(_, T) :- read(T).
$read_take(eof, end_of_file) :- !.
$read_take(ok, T) :- $read_(T), !, retracta($read_/1).
$read_take(ok, _) :- retracta($read_/1), fail.
