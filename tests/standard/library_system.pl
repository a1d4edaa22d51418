% A small library catalogue, written the way SWI-Prolog users write Prolog.
% It loads without an error in standard mode and answers as SWI-Prolog does.

:- dynamic loan/2.
:- discontiguous book/4.

% book(Id, Title, Author, Year)
book(b1, dune, herbert, 1965).
book(b2, emma, austen, 1815).
book(b3, ulysses, joyce, 1922).
book(b4, persuasion, austen, 1817).
book(b5, dubliners, joyce, 1914).
book(b6, neuromancer, gibson, 1984).

member_of(ann). member_of(bob). member_of(cid).

genre(b1, scifi). genre(b6, scifi).
genre(b2, classic). genre(b4, classic).
genre(b3, modernist). genre(b5, modernist).

% ---- loans, kept with assert and retract
lend(Book, Who) :-
    book(Book, _, _, _),
    member_of(Who),
    \+ loan(Book, _),
    assertz(loan(Book, Who)).

give_back(Book) :-
    retract(loan(Book, _)).

available(Book) :-
    book(Book, _, _, _),
    \+ loan(Book, _).

% ---- queries over the catalogue
by_author(Author, Titles) :-
    findall(T, book(_, T, Author, _), Titles).

older_than(Year, Ids) :-
    findall(Id, (book(Id, _, _, Y), Y < Year), Ids).

count_books(N) :-
    aggregate_all(count, book(_, _, _, _), N).

authors(Sorted) :-
    setof(A, Id^T^Y^book(Id, T, A, Y), Sorted).

same_decade(B1, B2) :-
    book(B1, _, _, Y1),
    book(B2, _, _, Y2),
    B1 @< B2,
    Y1 // 10 =:= Y2 // 10.

not_same_year(B1, B2) :-
    book(B1, _, _, Y1),
    book(B2, _, _, Y2),
    Y1 =\= Y2.

% ---- list utilities of the program's own
total([], 0).
total([X|Xs], S) :- total(Xs, S0), S is S0 + X.

average(List, Avg) :-
    length(List, N),
    N > 0,
    total(List, Sum),
    Avg is Sum / N.

years(Ys) :- findall(Y, book(_, _, _, Y), Ys).

oldest(Title) :-
    years(Ys),
    min_list(Ys, Min),
    book(_, Title, _, Min).

newest(Title) :-
    years(Ys),
    max_list(Ys, Max),
    book(_, Title, _, Max).

titles_sorted(Ts) :-
    findall(T, book(_, T, _, _), Ts0),
    msort(Ts0, Ts).

% ---- a small grammar of commands: "lend b1 to ann", "return b1"
command(lend(B, W)) --> [lend], book_id(B), [to], person(W).
command(return(B)) --> [return], book_id(B).
command(list(G)) --> [list], genre_word(G).

book_id(B) --> [B], { book(B, _, _, _) }.
person(W) --> [W], { member_of(W) }.
genre_word(G) --> [G], { genre(_, G) }.

run(Words) :-
    (   phrase(command(C), Words)
    ->  perform(C)
    ;   format("cannot parse ~w~n", [Words])
    ).

perform(lend(B, W)) :-
    (   lend(B, W)
    ->  format("~w lent to ~w~n", [B, W])
    ;   format("~w is not available~n", [B])
    ).
perform(return(B)) :-
    (   give_back(B)
    ->  format("~w returned~n", [B])
    ;   format("~w was not lent~n", [B])
    ).
perform(list(G)) :-
    findall(T, (genre(Id, G), book(Id, T, _, _)), Ts),
    atomic_list_concat(Ts, ', ', Line),
    format("~w: ~w~n", [G, Line]).

% ---- reports
report_author(A) :-
    by_author(A, Ts),
    length(Ts, N),
    format("~a wrote ~d: ~w~n", [A, N, Ts]).

show_counts :-
    forall(member(G, [scifi, classic, modernist]),
           ( aggregate_all(count, genre(_, G), N),
             format("~w~t~12|~d~n", [G, N]) )).

initials(Initials) :-
    findall(C, (book(_, T, _, _), atom_chars(T, [C|_])), Cs),
    sort(Cs, Initials).

title_lengths(Pairs) :-
    findall(L, (book(_, T, _, _), atom_length(T, L)), Ls),
    sum_list(Ls, Pairs).

main :-
    count_books(N), format("books: ~d~n", [N]),
    authors(As), format("authors: ~w~n", [As]),
    report_author(austen),
    report_author(joyce),
    older_than(1900, Old), format("before 1900: ~w~n", [Old]),
    years(Ys), average(Ys, Avg), format("average year: ~2f~n", [Avg]),
    oldest(O), newest(Nw), format("oldest ~w, newest ~w~n", [O, Nw]),
    titles_sorted(Ts), format("sorted: ~w~n", [Ts]),
    findall(X-Y, same_decade(X, Y), Ds), length(Ds, ND), format("same decade pairs: ~d~n", [ND]),
    ( not_same_year(b2, b4) -> writeln(different_years) ; writeln(same_year) ),
    run([lend, b1, to, ann]),
    run([lend, b1, to, bob]),
    run([return, b1]),
    run([return, b2]),
    run([list, classic]),
    run([borrow, everything]),
    findall(B, available(B), Av), length(Av, NA), format("available: ~d~n", [NA]),
    show_counts,
    initials(I), format("initials: ~w~n", [I]),
    title_lengths(TL), format("title letters: ~d~n", [TL]),
    upcase_atom(dune, U), format("~w~n", [U]),
    ( \+ member_of(zed) -> writeln('zed is no member') ; true ),
    nth1(2, As, Second), format("second author: ~w~n", [Second]),
    reverse(As, Rev), last(Rev, First), format("first author: ~w~n", [First]).

:- initialization(main).
