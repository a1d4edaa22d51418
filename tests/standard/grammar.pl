sentence --> noun_phrase, verb_phrase.
noun_phrase --> det, noun.
verb_phrase --> verb, noun_phrase.
det --> [the]. det --> [a].
noun --> [cat]. noun --> [dog].
verb --> [sees]. verb --> [chases].
greeting(N) --> [hello], [N].
main :- ( phrase(sentence, [the, cat, sees, a, dog]) -> writeln(ok) ; writeln(bad) ),
    ( phrase(sentence, [cat, the]) -> writeln(ok) ; writeln(bad) ),
    findall(S, phrase(sentence, S), All), length(All, N), writeln(N),
    phrase(greeting(X), [hello, world]), writeln(X).
:- initialization(main).
