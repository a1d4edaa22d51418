p(1).
q(X) :-

  r(X).
s(1) :- foo bar baz.
t(2
