% Catching errors and thrown terms.
safe_div(X, Y, Z) :- catch(Z is X / Y, error(E, _), (write(caught(E)), nl, Z = undefined)).

check_age(A) :- ( integer(A) -> true ; throw(not_an_integer(A)) ).

main :-
    safe_div(10, 2, R1), write(R1), nl,
    safe_div(1, 0, R2), write(R2), nl,
    catch(check_age(x), not_an_integer(V), (write(bad_age(V)), nl)),
    catch(X is foo + 1, error(type_error(T, Cul), _), (write(type_error(T, Cul)), nl)),
    catch(Y is _ + 1, error(Err, _), (write(Err), nl)),
    catch(atom_length(123456, L), _, L = err), write(L), nl,
    catch(atom_length(_, _), error(E2, _), (write(E2), nl)),
    catch(undefined_pred_xyz, error(existence_error(procedure, PI), _), (write(missing(PI)), nl)),
    catch(throw(my_ball), Ball, (write(got(Ball)), nl)),
    catch((member(Z, [1,2,3]), Z > 1, throw(found(Z))), found(W), (write(first(W)), nl)),
    ignore(X = 1), ignore(Y = 2).
