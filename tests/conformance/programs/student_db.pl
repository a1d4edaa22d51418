% A course database queried with setof and format.
student(s1, 'Ann Smith').
student(s2, 'Bob Jones').
student(s3, 'Cy Young').
takes(s1, logic). takes(s1, maths).
takes(s2, logic).
takes(s3, maths). takes(s3, art).
grade(s1, logic, 85).
grade(s1, maths, 92).
grade(s2, logic, 71).
grade(s3, maths, 64).
grade(s3, art, 88).

average(S, Avg) :- findall(G, grade(S, _, G), Gs), sum_list(Gs, T), length(Gs, N), N > 0, Avg is T / N.

main :-
    setof(C, S^takes(S, C), Courses), write(Courses), nl,
    forall(setof(S, takes(S, C), Ss), (write(C: Ss), nl)),
    forall(student(Id, Name), (average(Id, A), format("~w~t~12|~1f~n", [Name, A]))),
    ( setof(S, grade(S, _, 100), _) -> true ; write(no_perfect_scores), nl ).
