% A grammar for simple English sentences.
sentence --> noun_phrase, verb_phrase.
noun_phrase --> determiner, noun.
verb_phrase --> verb, noun_phrase.
verb_phrase --> verb.
determiner --> [the].
determiner --> [a].
noun --> [cat].
noun --> [dog].
verb --> [chases].
verb --> [sleeps].

test(S) :- ( phrase(sentence, S) -> write(ok(S)) ; write(no(S)) ), nl.

main :-
    test([the, cat, chases, a, dog]),
    test([a, dog, sleeps]),
    test([cat, the, sleeps]),
    findall(S, (length(S, 3), phrase(sentence, S)), L), length(L, N), write(N), nl.
