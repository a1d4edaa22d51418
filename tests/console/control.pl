% control constructs that must commit, undo and share variables soundly
mem(X, [X|_]).
mem(X, [_|T]) :- mem(X, T).
c(1) :- !.
c(2).
t(X) :- (c(1), X = a ; X = b).
sign(X, S) :- (pos(X) -> S = pos ; S = neg).
pos(1).
a(1).
b(2).
big(7).
