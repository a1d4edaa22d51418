% predicateNAC and factstolist on a predicate that grows to N clauses (this dialect only)
grow(0) :- !.
grow(N) :- assert(item(N)), predicateNAC(item, 1, C), C > 0, M is N - 1, grow(M).
bench(N) :- grow(N), factstolist(item/1, L), L = [item(N) | _].
