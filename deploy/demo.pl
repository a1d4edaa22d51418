% The demo program of the Vornex page.
parent(tom, bob).
parent(tom, liz).
parent(bob, ann).
parent(bob, pat).
parent(pat, jim).
grandparent(X, Z) :- parent(X, Y), parent(Y, Z).
member(X, [X|_]).
member(X, [_|T]) :- member(X, T).
greet(Name) :- print('Hello, ', Name, '!'), nl.
count(N, N) :- !.
count(I, N) :- print(I), nl, J is I + 1, count(J, N).
loop :- loop.
