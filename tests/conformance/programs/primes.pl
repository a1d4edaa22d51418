% Primes by trial division and by a sieve.
prime(2).
prime(N) :- N > 2, N mod 2 =\= 0, \+ has_factor(N, 3).
has_factor(N, F) :- F * F =< N, ( N mod F =:= 0 -> true ; F2 is F + 2, has_factor(N, F2) ).

sieve([], []).
sieve([P|Xs], [P|Ps]) :- exclude(multiple_of(P), Xs, Ys), sieve(Ys, Ps).
multiple_of(P, X) :- X mod P =:= 0.

primes_upto(N, Ps) :- numlist(2, N, L), sieve(L, Ps).

factors(N, Fs) :- factors(N, 2, Fs).
factors(1, _, []) :- !.
factors(N, F, [F|Fs]) :- N mod F =:= 0, !, N1 is N // F, factors(N1, F, Fs).
factors(N, F, Fs) :- F1 is F + 1, factors(N, F1, Fs).

main :-
    findall(P, (between(1, 50, P), prime(P)), L), write(L), nl,
    primes_upto(30, S), write(S), nl,
    factors(360, Fs), write(Fs), nl,
    length(L, N), format("~d primes below 50~n", [N]).
