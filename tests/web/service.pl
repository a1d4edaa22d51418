member(X, [X|_]).
member(X, [_|T]) :- member(X, T).
hello :- print('hi'), nl.
tricky :- print('<no />'), nl.
loop :- loop.
