/*
 * Checks the engine's control built-ins (type tests, unification and identity, taking terms apart
 * and building them, call, repeat, random, revar) by typing queries and comparing the printed
 * answers. Most tests give a small program and a table of cases to one helper, which opens a
 * session per case, loads the program, runs the query and compares the answers as one line of
 * text. Variable names such as _9 belong to the expected text, so a change in the cells a built-in
 * uses shows up here. Tests that need engine settings, raw host output or several queries on one
 * state open their own session.
 */
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "TestHost.h"

namespace quorvel {
namespace {

using testing::Answers;
using testing::Session;

// The answers text joins bindings and verdicts with " | ". Two solutions of p(X) read "X = 1 | **
// yes | X = 2 | ** yes", with no closing "** no"; a query without a solution reads "** no".
struct Case {
  const char* query;
  const char* answers;
};

// A new session per case keeps facts, operators declared with op/3 and variable numbering of one
// case out of the next, so the cases can be reordered or removed freely.
void ExpectAnswers(const std::vector<std::string>& program, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    Session s;
    if (!program.empty()) s.Type(program);
    EXPECT_EQ(Answers(s, c.query), c.answers) << c.query;
    // A built-in that fails has to fail quietly, so a reported run error spoils a case even when
    // its answer text matches. The streamed front() is evaluated only when the check fails, which
    // is when the list has an element.
    EXPECT_TRUE(s.host.runErrors.empty()) << c.query << ": " << s.host.runErrors.front();
  }
}

// A quoted text is neither an atom nor a number, and abc and 'abc' are different kinds of term.
// integer goes by value and range, not by spelling: 3.0 passes, 3.5 does not, and 2147483648 fails
// because it is one more than the largest signed 32-bit value.
TEST(ControlBuiltins, TypeTests) {
  ExpectAnswers({}, {
      {"?- var(X).", "X = _1 | ** yes"},
      {"?- X = 1, var(X).", "** no"},
      {"?- novar(f(Y)), var(Y).", "Y = _2 | ** yes"},
      {"?- novar(Y).", "** no"},
      {"?- atom(abc).", "** yes"},
      {"?- atom('abc').", "** no"},
      {"?- atom(1).", "** no"},
      {"?- atomic(abc).", "** yes"},
      {"?- atomic(2.5).", "** yes"},
      {"?- atomic(-5).", "** yes"},
      {"?- atomic(\"abc\").", "** no"},
      {"?- atomic(f(a)).", "** no"},
      {"?- atomic(a + b).", "** no"},
      {"?- integer(3).", "** yes"},
      {"?- integer(3.0).", "** yes"},
      {"?- integer(3.5).", "** no"},
      {"?- integer(-2147483647).", "** yes"},
      {"?- integer(2147483648).", "** no"},
      {"?- integer(a).", "** no"},
      {"?- number(-2.5).", "** yes"},
      {"?- number(+ 2).", "** yes"},
      {"?- number('1').", "** no"},
      {"?- true.", "** yes"},
      {"?- fail.", "** no"},
  });
}

// On compound terms == asks whether both sides are the same stored term, not whether they look
// alike. X == X holds after X = f(a), but two separately written f(a) differ, so f(a) == f(a)
// fails and \== succeeds. Constants are compared by kind and value: 2 == 2.0 holds, while 'abc'
// and "abc" are different kinds.
TEST(ControlBuiltins, UnificationAndIdentity) {
  ExpectAnswers({}, {
      {"?- X = f(Y, b), Y = a.", "X = f(a, b) | Y = a | ** yes"},
      {"?- f(X, b) = f(a, X).", "** no"},
      {"?- [] == [].", "** yes"},
      {"?- X == X.", "X = _1 | ** yes"},
      {"?- X == Y.", "** no"},
      {"?- X = f(a), X == X.", "X = f(a) | ** yes"},
      {"?- X = [1, 2], X == X.", "X = [1, 2] | ** yes"},
      {"?- X = f(a), Y = f(a), X == Y.", "** no"},
      {"?- X = f(a), Y = f(a), X \\== Y.", "X = f(a) | Y = f(a) | ** yes"},
      {"?- f(a) == f(a).", "** no"},
      {"?- abc == abc.", "** yes"},
      {"?- abc == abd.", "** no"},
      {"?- 2 == 2.0.", "** yes"},
      {"?- 'abc' == 'abc'.", "** yes"},
      {"?- 'abc' == 'ABC'.", "** no"},
      {"?- 'abc' == \"abc\".", "** no"},
      {"?- a \\== b.", "** yes"},
      {"?- a \\== a.", "** no"},
      {"?- a \\= b.", "** yes"},
      {"?- X \\= b.", "** no"},
      // bindings made before the mismatch stay
      {"?- f(X, b) \\= f(a, c), X == a.", "X = a | ** yes"},
  });
}

// =/2 in a clause on variables and constants pushes the cells the built-in call would: the variables
// made after it keep their names.
TEST(ControlBuiltins, UnificationInAClauseKeepsVariableNames) {
  // The number in a name like f(_9) depends on the cells pushed before that variable, so it
  // reveals a goal that pushed more or fewer. Clause q also shows that 1.0 unifies with 1 and the
  // first binding stays; r shows that "abc" unifies with 'abc', although == tells them apart. In u
  // the first branch binds X to a and then fails, and the answer has A unbound again.
  ExpectAnswers({"p(X, Y, Z) :- X = Y, Z = f(_).", "q(X, Z) :- X = 1.0, X = 1, Z = f(_).",
                 "r(X, Z) :- X = \"abc\", X = 'abc', Z = f(_).", "s(Z) :- X = X, Y = X, a = a, Z = g(Y, _).",
                 "t(X, Z) :- X = Y, Y = b, Z = h(_).", "u(X, Z) :- X = a, X = b ; Z = k(_)."},
                {
                    {"?- p(A, B, C).", "A = _1 | B = _1 | C = f(_9) | ** yes"},
                    {"?- p(a, b, C).", "** no"},
                    {"?- q(A, C).", "A = 1.0 | C = f(_15) | ** yes"},
                    {"?- r(A, C).", "A = \"abc\" | C = f(_15) | ** yes"},
                    {"?- s(A).", "A = g(_2, _20) | ** yes"},
                    {"?- t(A, C).", "A = b | C = h(_14) | ** yes"},
                    {"?- u(A, C).", "A = _1 | C = k(_4) | ** yes"},
                });
}

TEST(ControlBuiltins, EqualityEvaluatesBothSides) {
  // Evaluation comes before the comparison, so 1 + 2 \= 3 compares 3 with 3 and fails, and 3 = 1 +
  // 2 succeeds with the sum on either side.
  ExpectAnswers({}, {
      {"?- X = 2 * 3.", "X = 6 | ** yes"},
      {"?- 3 = 1 + 2.", "** yes"},
      {"?- 1 + 2 == 3.", "** yes"},
      {"?- 1 + 2 \\= 3.", "** no"},
  });
}

// Terms with no arithmetic in them are unified and compared as they stand, the others evaluated first;
// both leave the same cells (the variables made after them keep their addresses).
TEST(ControlBuiltins, EqualityOnCompoundTermsEvaluatesOnlyWhatHoldsArithmetic) {
  // Evaluation reaches into arguments but leaves what has no numeric value: in g(abs(a),
  // floor(2.5)) the abs(a) stays as written while floor(2.5) becomes 2. A single character counts
  // as its code where a function takes it, so val(a) gives 97. The numbers in _24, _29 and _41
  // check the cells used by the goals before them.
  ExpectAnswers({}, {
      {"?- X = f(1 + 2, a).", "X = f(3, a) | ** yes"},
      {"?- f(sin(0), Y) = f(Z, b).", "Y = b | Z = 0 | ** yes"},
      {"?- X = g(abs(a), floor(2.5)).", "X = g(abs(a), 2) | ** yes"},
      // the functions known by name count where a number is asked for, never in =/2
      {"?- X = g(max(1, 2), max(a, 2), h(gcd(4, 6))).", "X = g(max(1, 2), max(a, 2), h(gcd(4, 6))) | ** yes"},
      {"?- X is max(1, 2) + gcd(4, 6), max(1, 3) =:= 3.", "X = 4 | ** yes"},
      {"?- X = h(t(mod(7, 2)), val(a)), Y = k(_).", "X = h(t(1), 97) | Y = k(_24) | _1 = _24 | ** yes"},
      {"?- X = f(Y), Y = 1 + 2, Z = f(3), X = Z.", "X = f(3) | Y = 3 | Z = f(3) | ** yes"},
      {"?- X = f(Y), Y = (1, 2), X == f((1, 2)).", "** no"},
      {"?- X = h(t(1), [a, b]), Y = X, X == Y, Z = g(_).",
       "X = h(t(1), [a, b]) | Y = h(t(1), [a, b]) | Z = g(_29) | _1 = _29 | ** yes"},
      {"?- X = h(t(1), [a, b]), Y = h(t(1), [a, b]), X \\== Y, Z = g(_).",
       "X = h(t(1), [a, b]) | Y = h(t(1), [a, b]) | Z = g(_41) | _1 = _41 | ** yes"},
      {"?- f(X, g(Y)) \\= f(a, g(b)).", "** no"},
      {"?- f(X, g(1 + 1)) = f(a, g(2)).", "X = a | ** yes"},
      {"?- p(q(r)) \\== p(q(r)).", "** yes"},
      {"?- X = f(Y, Z), Y == Y, Z \\== Y.", "X = f(_3, _4) | Y = _3 | Z = _4 | ** yes"},
  });
}

// The evaluation's limit on the size of a term holds for terms without arithmetic too: a term of
// one node more than it is reported as the evaluation reports it.
TEST(ControlBuiltins, EqualityKeepsTheEvaluationsSizeLimit) {
  // 2 + 3 + 3 * 2 nodes: the range, the term, its arguments and theirs
  const std::string term = "f(g(a, b), h(c, d), k(e, W))";
  for (const char* other : {"X", "1 + 2"}) {  // (with 1 + 2 the term is evaluated in full)
    // The term on the left counts 2 + 3 + 6 = 11 nodes, so a limit of 11 just fits and 10 is one
    // too few. Both sides of the boundary are tried, so an error of one in either direction is
    // caught.
    for (int limit : {11, 10}) {
      Session s;
      // The limit has to be set before the query is typed, because typing the query also runs it.
      s.engine.Limits.expressionNodes = limit;
      s.Type("?- " + term + " == " + other + ".");
      // Only the number of run errors is looked at: none at the limit, and one, not several,
      // beyond it.
      EXPECT_EQ(s.host.runErrors.size(), limit == 11 ? 0u : 1u) << other << " " << limit;
    }
  }
}

// Deeper than the evaluation reads, a term is taken as it stands.
TEST(ControlBuiltins, EqualityOnDeepTerms) {
  // deep wraps its second argument N times in s: deep(2, z, T) goes through s(z) to T = s(s(z)).
  // same builds two such terms that unify but are not the same stored term. sum hides 1 + 2 at the
  // bottom: at depth 10 it is evaluated and matches 3, at depth 3000 it stays a sum and the
  // unification fails.
  ExpectAnswers({"deep(0, T, T) :- !.", "deep(N, T0, T) :- M is N - 1, deep(M, s(T0), T).",
                 "same(N) :- deep(N, z, T), deep(N, z, U), T = U, T == T, T \\== U.",
                 "sum(N) :- deep(N, 1 + 2, T), deep(N, 3, U), T = U."},
                {
                    {"?- same(3000).", "** yes"},
                    {"?- sum(3000).", "** no"},
                    {"?- sum(10).", "** yes"},
                });
}

// With the character unbound the code must lie in range: 127 gives a character, 0 and 128 fail.
// With the character given it must be a single one, so ab and 12 fail. A number stands for its
// digit after the fraction is cut: 7.9 becomes 7, whose character code is 55.
TEST(ControlBuiltins, Ordchr) {
  ExpectAnswers({}, {
      {"?- ordchr(C, 65).", "C = 'A' | ** yes"},
      {"?- ordchr(C, 127).", "C = '\x7f' | ** yes"},
      {"?- ordchr(C, 128).", "** no"},
      {"?- ordchr(C, 0).", "** no"},
      {"?- ordchr(C, N).", "** no"},
      {"?- ordchr(a, N).", "N = 97 | ** yes"},
      {"?- ordchr(ab, N).", "** no"},
      {"?- ordchr(7, N).", "N = 55 | ** yes"},
      {"?- ordchr(7.9, N).", "N = 55 | ** yes"},
      {"?- ordchr(12, N).", "** no"},
      {"?- ordchr(-1, N).", "** no"},
      {"?- ordchr(\"z\", N).", "N = 122 | ** yes"},
      {"?- ordchr(a, 97).", "** yes"},
      {"?- ordchr(a, b).", "** no"},
      {"?- ordchr(f(a), N).", "** no"},
  });
}

// Constants are their own name with arity 0. A list is '.' with two arguments, head and tail,
// whatever its length, while a range '...' counts its elements, so (1, 2, 3) has arity 3.
TEST(ControlBuiltins, FunctorTakesTermsApart) {
  ExpectAnswers({}, {
      {"?- functor(f(a, b), N, A).", "N = f | A = 2 | ** yes"},
      {"?- functor(foo, N, A).", "N = foo | A = 0 | ** yes"},
      {"?- functor(2.5, N, A).", "N = 2.5 | A = 0 | ** yes"},
      {"?- functor('abc', N, A).", "N = 'abc' | A = 0 | ** yes"},
      {"?- functor([a, b], N, A).", "N = '.' | A = 2 | ** yes"},
      {"?- functor([], N, A).", "N = '.' | A = 0 | ** yes"},
      {"?- functor((1, 2, 3), N, A).", "N = '...' | A = 3 | ** yes"},
      {"?- functor(f(a), g, A).", "** no"},
  });
}

// The arity is cut to a whole number, so 2.7 builds two arguments; 256, -1 and a non-number fail.
// Only an atom or one of the special names takes arguments: 5 works with arity 0 and fails with 1.
// The name '.' allows arity 0 for the empty list or 2 for a cell, but not 1.
TEST(ControlBuiltins, FunctorBuildsTerms) {
  ExpectAnswers({}, {
      {"?- functor(T, foo, 0).", "T = foo | ** yes"},
      {"?- functor(T, foo, 2), T = foo(a, b).", "T = foo(a, b) | ** yes"},
      {"?- functor(T, foo, 2), T = foo(a).", "** no"},
      {"?- functor(T, foo, 2.7), T = foo(a, b).", "T = foo(a, b) | ** yes"},
      {"?- functor(T, foo, 256).", "** no"},
      {"?- functor(T, foo, -1).", "** no"},
      {"?- functor(T, foo, a).", "** no"},
      {"?- functor(T, 5, 0).", "T = 5 | ** yes"},
      {"?- functor(T, 5, 1).", "** no"},
      {"?- functor(T, '.', 2), T = [a, b].", "T = [a, b] | ** yes"},
      {"?- functor(T, '.', 0).", "T = [] | ** yes"},
      {"?- functor(T, '.', 1).", "** no"},
      {"?- functor(T, '...', 2), T = (a, b).", "T = (a, b) | ** yes"},
      {"?- functor(T, \"x\", 1).", "** no"},
      {"?- functor(T, N, 1).", "** no"},
  });
}

// The facts of p leave a choice point before functor/3, so a leftover one in functor/3 would show
// as a repeated answer. In the last case T is f(1), then f(2): the argument is unbound again when
// p is retried.
TEST(ControlBuiltins, FunctorDropsItsChoicePointAtOnce) {
  // one answer each: a later failure must not come back into functor/3
  ExpectAnswers({"p(1).", "p(2)."}, {
      {"?- p(X), functor(f(a), N, A).", "X = 1 | N = f | A = 1 | ** yes | X = 2 | N = f | A = 1 | ** yes"},
      {"?- functor(f(a), N, A), fail.", "** no"},
      {"?- functor(T, f, 1), p(X), arg(1, T, X).", "T = f(1) | X = 1 | ** yes | T = f(2) | X = 2 | ** yes"},
  });
}

// Positions start at 1 and lose their fraction, so 2.9 picks the second argument. A list has only
// head and tail as arguments: arg(2, [a, b], X) gives [b] and position 3 fails. A range counts its
// elements instead, so position 2 of (a, b, c) is b.
TEST(ControlBuiltins, Arg) {
  ExpectAnswers({}, {
      {"?- arg(2, f(a, b), X).", "X = b | ** yes"},
      {"?- arg(2.9, f(a, b), X).", "X = b | ** yes"},
      {"?- arg(3, f(a, b), X).", "** no"},
      {"?- arg(0, f(a, b), X).", "** no"},
      {"?- arg(1, [a, b], X).", "X = a | ** yes"},
      {"?- arg(2, [a, b], X).", "X = [b] | ** yes"},
      {"?- arg(3, [a, b], X).", "** no"},
      {"?- arg(2, (a, b, c), X).", "X = b | ** yes"},
      {"?- arg(4, (a, b, c), X).", "** no"},
      {"?- arg(1, abc, X).", "** no"},
      {"?- arg(a, f(a), X).", "** no"},
      {"?- arg(1, f(Y), X), X == Y, Y = a.", "Y = a | X = a | ** yes"},
      {"?- arg(1, f(a), b).", "** no"},
  });
}

TEST(ControlBuiltins, OperatorSequencesGiveTheOperatorViewThenTheRawView) {
  // a + b is stored as the sequence a, +, b. The first answer reads it as + with two arguments,
  // and backtracking gives the raw '..' with three. For a + b * c, position 2 is b * c and then +,
  // while position 3 exists only in the raw view. An argument that fits just one view leaves one
  // answer: [Op, L, R] has three elements, but the raw list of a * b - c has six.
  ExpectAnswers({"p(1)."}, {
      {"?- functor(a + b, N, A).", "N = + | A = 2 | ** yes | N = '..' | A = 3 | ** yes"},
      {"?- functor(- a, N, A).", "N = - | A = 1 | ** yes | N = '..' | A = 2 | ** yes"},
      {"?- functor(a + b * c, N, A), !.", "N = + | A = 2 | ** yes"},
      {"?- functor(a + b, '..', A).", "A = 3 | ** yes"},
      {"?- functor(a + b, N, 3).", "N = '..' | ** yes"},
      {"?- arg(1, a + b * c, X).", "X = a | ** yes | X = a | ** yes"},
      {"?- arg(2, a + b * c, X).", "X = b * c | ** yes | X = + | ** yes"},
      {"?- arg(3, a + b * c, X).", "X = b | ** yes"},
      {"?- arg(1, - a, X).", "X = a | ** yes | X = - | ** yes"},
      {"?- arg(2, - a, X).", "X = a | ** yes"},
      {"?- a + b =.. L.", "L = [+, a, b] | ** yes | L = ['..', a, +, b] | ** yes"},
      {"?- a * b - c =.. [Op, L, R].", "Op = - | L = a * b | R = c | ** yes"},
      // terms side by side form several groups: only the raw view
      {"?- X = (a b), arg(1, X, S), functor(S, N, A).", "X = (a b) | S = a b | N = '..' | A = 2 | ** yes"},
      {"?- X = (a b), arg(1, X, S), S =.. L.", "X = (a b) | S = a b | L = ['..', a, b] | ** yes"},
  });
}

// The choice point of the operator view is cut away; the same call site then runs again.
TEST(ControlBuiltins, CutOperatorViewDoesNotConfuseTheNextCallAtTheSameSite) {
  // Both calls of f1 run the same functor goal in the same clause, and the cut leaves the raw view
  // of the first one unread. The second call must start over with the operator view; going on with
  // the raw view would give M = '..' instead of -.
  ExpectAnswers({"f1(T, N) :- functor(T, N, _), !."}, {
      {"?- f1(a + b, N), f1(c - d, M).", "N = + | M = - | ** yes"},
  });
}

TEST(ControlBuiltins, OperatorTermsAreBuiltAsSequences) {
  // A name becomes an operator sequence only if it is an operator for that number of arguments: +
  // with two gives a + b, but with three it stays the plain term +(x, y, z). Operators declared by
  // op/3 count as well, provided the declaration ran earlier in the same query. The nested a + b
  // prints without parentheses, as in a + b * c.
  ExpectAnswers({}, {
      {"?- functor(T, +, 2), T = a + b.", "T = a + b | ** yes"},
      {"?- functor(T, -, 1), T = - a.", "T = - a | ** yes"},
      {"?- functor(T, +, 3), T =.. [N, x, y, z].", "T = +(x, y, z) | N = + | ** yes"},
      // a function name is no operator
      {"?- functor(T, sin, 1), T = sin(x).", "T = sin(x) | ** yes"},
      {"?- op(700, xfx, foo), functor(T, foo, 2), X = a foo b, T = X.", "T = a foo b | X = a foo b | ** yes"},
      {"?- op(200, xf, fact), functor(T, fact, 1), T = 3 fact.", "T = 3 fact | ** yes"},
      {"?- T =.. [+, a, b].", "T = a + b | ** yes"},
      {"?- T =.. [-, a].", "T = - a | ** yes"},
      {"?- T =.. [mod, a, b].", "T = a mod b | ** yes"},
      {"?- T =.. [*, a + b, c].", "T = a + b * c | ** yes"},
      {"?- T =.. [+, a, b, c].", "T = +(a, b, c) | ** yes"},
      {"?- T =.. ['..', a, +, b], functor(T, N, A).", "T = a + b | N = + | A = 2 | ** yes | T = a + b | N = '..' | A = 3 | ** yes"},
  });
}

TEST(ControlBuiltins, UnivTakesTermsApart) {
  // The list starts with the name functor/3 would give, and the arguments follow. Constants
  // therefore give one element, [] gives ['.'], and a list gives '.' with its head and its tail as
  // a list. Arguments are shared with the term: binding B afterwards also changes L.
  ExpectAnswers({}, {
      {"?- f(a, B) =.. L, B = b.", "B = b | L = [f, a, b] | ** yes"},
      {"?- abc =.. L.", "L = [abc] | ** yes"},
      {"?- 5 =.. L.", "L = [5] | ** yes"},
      {"?- 'q' =.. L.", "L = ['q'] | ** yes"},
      {"?- abc =.. [].", "** no"},
      {"?- [a, b] =.. L.", "L = ['.', a, [b]] | ** yes"},
      {"?- [] =.. L.", "L = ['.'] | ** yes"},
      {"?- (1, 2) =.. L.", "L = ['...', 1, 2] | ** yes"},
  });
}

TEST(ControlBuiltins, UnivBuildsTerms) {
  // The first element must be an atom or special name if anything follows it, so [5] builds 5 but
  // [5, a] fails, and so does ['q', a]. For '.' a missing tail means the empty list, and a given
  // tail must be a list. The list itself has to be closed, which is why [f|X] fails.
  ExpectAnswers({}, {
      {"?- T =.. [f, a, b].", "T = f(a, b) | ** yes"},
      {"?- T =.. [f].", "T = f | ** yes"},
      {"?- T =.. [5].", "T = 5 | ** yes"},
      {"?- T =.. [5, a].", "** no"},
      {"?- T =.. ['.'].", "T = [] | ** yes"},
      {"?- T =.. ['.', a].", "T = [a] | ** yes"},
      {"?- T =.. ['.', a, [b]].", "T = [a, b] | ** yes"},
      {"?- T =.. ['.', a, []].", "T = [a] | ** yes"},
      {"?- T =.. ['.', a, b].", "** no"},
      {"?- T =.. ['...', a, b].", "T = (a, b) | ** yes"},
      {"?- T =.. ['...'].", "** no"},
      {"?- T =.. ['..'].", "** no"},
      {"?- T =.. ['q'].", "T = 'q' | ** yes"},
      {"?- T =.. ['q', a].", "** no"},
      {"?- T =.. [f(a), b].", "** no"},
      {"?- T =.. [].", "** no"},
      {"?- T =.. [f|X].", "** no"},
      // an operator name without arguments is the atom itself
      {"?- T =.. [+].", "T = + | ** yes"},
      {"?- T =.. [mod].", "T = mod | ** yes"},
  });
}

// A query over several lines (a line holds at most 252 characters), broken after every tenth comma.
std::vector<std::string> Lines(const std::string& text) {
  // One empty line stands ready from the start, so lines.back() is valid for the first character.
  std::vector<std::string> lines(1);
  int commas = 0;
  for (char c : text) {
    lines.back() += c;
    // The comma stays at the end of its line and the break falls between two arguments. The count
    // runs on over all lines, so breaks come at commas 10, 20, 30 and so on.
    if (c == ',' && ++commas % 10 == 0) lines.emplace_back();
  }
  return lines;
}

TEST(ControlBuiltins, UnivLimitsTheArgumentCount) {
  std::string args;
  // Each round adds one argument with its leading comma, so the text can follow "[f" directly and
  // makes 127 arguments, the largest number that is accepted.
  for (int i = 0; i < 127; ++i) args += ", a";
  Session s;
  s.Type(Lines("?- T =.. [f" + args + "], functor(T, N, A)."));
  EXPECT_NE(s.host.output.find("A = 127"), std::string::npos) << s.host.output;
  // The host's output accumulates over queries; without clearing it the exact comparison below
  // would also see the first answer.
  s.host.output.clear();
  // One more a makes 128 arguments, which must fail without printing anything else.
  s.Type(Lines("?- T =.. [f" + args + ", a]."));
  EXPECT_EQ(s.host.output, "\n** no\n");
}

TEST(ControlBuiltins, NameBuildsFromCharacters) {
  // Each element must be a single character, so ab and 12 fail. The joined text is then read as a
  // term: 1 and 2 make the number 12, and '-', 1, '.', 5 make -1.5. What reads as neither number
  // nor atom becomes a quoted text, as 'Bb', '1a' and the empty one do.
  ExpectAnswers({}, {
      {"?- name(X, [a, b, c]).", "X = abc | ** yes"},
      {"?- name(X, [1, 2]).", "X = 12 | ** yes"},
      {"?- name(X, [1, 2]), integer(X).", "X = 12 | ** yes"},
      {"?- name(X, ['-', 1, '.', 5]), number(X).", "X = -1.5 | ** yes"},
      {"?- name(X, ['B', b]).", "X = 'Bb' | ** yes"},
      {"?- name(X, [a, '_', 1]).", "X = a_1 | ** yes"},
      {"?- name(X, [1, a]).", "X = '1a' | ** yes"},
      {"?- name(X, ['-']).", "X = '-' | ** yes"},
      {"?- name(X, []).", "X = '' | ** yes"},
      {"?- name(X, [ab]).", "** no"},
      {"?- name(X, [12]).", "** no"},
      {"?- name(X, [f(a)]).", "** no"},
      {"?- name(X, [a|T]).", "** no"},
      {"?- name(X, abc).", "** no"},
  });
}

TEST(ControlBuiltins, NameOfLongListIsText) {
  std::string list, text;
  // The list and the expected text grow together to 33 characters. A short run of letters such as
  // abc would give an atom; this length gives a quoted text, so atom(X) fails and the answer
  // prints quotes.
  for (int i = 0; i < 33; ++i) list += std::string(i ? ", " : "") + "a", text += "a";
  Session s;
  EXPECT_EQ(Answers(s, "?- name(X, [" + list + "]), atom(X)."), "** no");
  EXPECT_EQ(Answers(s, "?- name(X, [" + list + "])."), "X = '" + text + "' | ** yes");
}

TEST(ControlBuiltins, NameTakesApart) {
  // Digits come back as numbers and lower-case letters as atoms, while upper-case letters, '_', a
  // blank and '.' come back as quoted texts. That is why atom(B) fails on the point of 2.5. The
  // sign of -5 is the atom -.
  ExpectAnswers({}, {
      {"?- name(ab, L).", "L = [a, b] | ** yes"},
      {"?- name(2.5, L).", "L = [2, '.', 5] | ** yes"},
      {"?- name(2.5, [A, B, C]), atom(B).", "** no"},
      {"?- name(0, L).", "L = [0] | ** yes"},
      {"?- name(-5, L).", "L = [-, 5] | ** yes"},
      {"?- name(aB_c, L).", "L = [a, 'B', '_', c] | ** yes"},
      {"?- name('Ab#1 ', L).", "L = ['A', b, #, 1, ' '] | ** yes"},
      {"?- name('', L).", "L = [] | ** yes"},
      {"?- name('', []).", "** yes"},
      {"?- name(ab, [a, c]).", "** no"},
      {"?- name(f(a), L).", "** no"},
      // a second argument that is no list is not looked at
      {"?- name(ab, foo).", "** yes"},
      {"?- name(ab, []).", "** yes"},
      {"?- name('ab', []).", "** no"},
  });
}

TEST(ControlBuiltins, NameFailsOnCharactersOfTheSentenceSyntax) {
  // These atoms fail only when a list is asked for: name(=, L) fails, but name(=, foo) succeeds
  // because its second argument is not looked at. Building and splitting '( a' shows that the
  // restriction does not reach quoted texts.
  ExpectAnswers({}, {
      {"?- name(=, L).", "** no"},
      {"?- name(`, L).", "** no"},
      {"?- name(=, foo).", "** yes"},
      {"?- name(#, L).", "L = [#] | ** yes"},
      // a quoted text may hold any character
      {"?- name(X, ['(', ' ', a]), name(X, L).", "X = '( a' | L = ['(', ' ', a] | ** yes"},
  });
}

TEST(ControlBuiltins, CallRunsGoals) {
  // Unbound, unknown and non-callable goals simply fail; the helper would notice a run error. An =
  // goal can be called once functor/3 has built it as a plain term: G prints as =(3, 1 + 2), and
  // calling it binds X to the evaluated 3. Choice points of the called goal stay open through one
  // or two levels of call/1, so both views of an operator term arrive.
  ExpectAnswers({"p(1).", "p(2).", "q :- p(2).", "r(X, Y) :- Y = f(X)."}, {
      {"?- call(p(X)).", "X = 1 | ** yes | X = 2 | ** yes"},
      {"?- call(P(X)).", "** no"},
      {"?- call(q).", "** yes"},
      {"?- call(Q).", "** no"},
      {"?- call(foo).", "** no"},
      {"?- call(foo(1)).", "** no"},
      {"?- call(p(1, 2)).", "** no"},
      {"?- call(r(a, Y)).", "Y = f(a) | ** yes"},
      // an operator term is a sequence, not a goal
      {"?- call(X = 3).", "** no"},
      {"?- functor(G, =, 2), arg(1, G, X), arg(2, G, 1 + 2), call(G).", "G = =(3, 1 + 2) | X = 3 | ** yes"},
      {"?- functor(E, ==, 0), G =.. [E, a, a], call(G).", "E = == | G = ==(a, a) | ** yes"},
      {"?- call(true).", "** yes"},
      {"?- call(fail).", "** no"},
      {"?- call((p(X), p(Y))).", "** no"},
      {"?- call(5).", "** no"},
      {"?- call('p').", "** no"},
      {"?- G = p(X), call(G), X > 1.", "G = p(2) | X = 2 | ** yes"},
      {"?- call(call(p(X))).", "X = 1 | ** yes | X = 2 | ** yes"},
      {"?- call(functor(f(a), N, A)).", "N = f | A = 1 | ** yes"},
      // backtracking into a built-in that call/1 ran
      {"?- call(functor(a + b, N, A)).", "N = + | A = 2 | ** yes | N = '..' | A = 3 | ** yes"},
      {"?- call(arg(2, a + b, X)).", "X = b | ** yes | X = + | ** yes"},
      {"?- call(functor(a + b, '..', A)).", "A = 3 | ** yes"},
      {"?- call(repeat), random(4, R), R > 2, !.", "R = 3 | ** yes"},
      {"?- call(call(arg(2, a + b, X))).", "X = b | ** yes | X = + | ** yes"},
  });
}

TEST(ControlBuiltins, CallInsideAClauseReturnsToIt) {
  // After call/1 the clause must go on with its next goal for every answer of G, so X = done
  // appears twice. In first the cut follows call/1 and has to remove the choice point that p left
  // inside the call.
  ExpectAnswers({"p(1).", "p(2).", "twice(G, X) :- call(G), X = done.", "first(X) :- call(p(X)), !."}, {
      {"?- twice(p(Y), X).", "Y = 1 | X = done | ** yes | Y = 2 | X = done | ** yes"},
      {"?- first(X).", "X = 1 | ** yes"},
  });
}

TEST(ControlBuiltins, RepeatSucceedsOnEveryBacktrack) {
  // Without the cut each retry would succeed again and the query would never end. The second
  // count(M) shows that the cut in the first one took its repeat away.
  ExpectAnswers({"count(N) :- repeat, p(N), !.", "p(3)."}, {
      {"?- repeat, !.", "** yes"},
      {"?- count(N).", "N = 3 | ** yes"},
      {"?- count(N), count(M).", "N = 3 | M = 3 | ** yes"},
  });
}

TEST(ControlBuiltins, RepeatIsEnteredAgainUntilTheGoalsAfterItSucceed) {
  // random(4, R) draws from 0 to 3, so R > 2 leaves only 3, and the answer is fixed although the
  // number of rounds is not. zero is called twice so that its repeat is also entered again from a
  // later goal.
  ExpectAnswers({"zero(R) :- repeat, random(10, R), R == 0, !."}, {
      {"?- repeat, random(4, R), R > 2, !.", "R = 3 | ** yes"},
      {"?- zero(R), zero(S).", "R = 0 | S = 0 | ** yes"},
  });
}

TEST(ControlBuiltins, ExitAndHaltAskTheTopLevelToEnd) {
  for (const char* query : {"?- exit.", "?- halt."}) {
    // A session per query, so that the flag set by exit cannot make halt pass. Both goals succeed
    // and only raise the flag; the session stays alive to be inspected.
    Session s;
    EXPECT_EQ(Answers(s, query), "** yes");
    EXPECT_TRUE(s.engine.HaltRequested) << query;
  }
}

TEST(ControlBuiltins, RandomRanges) {
  Session s;
  std::set<std::string> seen;
  // The query checks the range itself: a draw outside 0 to 4 makes it fail, and the text no longer
  // starts with "R = ". Forty draws from five values make a set of one practically impossible
  // unless the generator is stuck.
  for (int i = 0; i < 40; ++i) {
    std::string a = Answers(s, "?- random(5, R), integer(R), R >= 0, R < 5.");
    ASSERT_EQ(a.substr(0, 4), "R = ") << a;
    seen.insert(a);
  }
  EXPECT_GT(seen.size(), 1u);
  for (const char* query : {"?- random(R), number(R), R >= 0, R < 1.", "?- random(2, 4, R), integer(R), R >= 2, R < 4."}) {
    std::string a = Answers(s, query);
    EXPECT_EQ(a.substr(0, 4), "R = ") << query << ": " << a;
    EXPECT_EQ(a.substr(a.size() - 6), "** yes") << query << ": " << a;
  }
  // The bound of random/2 is exclusive, so 1 can give only 0; bounds of 0 and below give 0 as
  // well. A lower bound above the upper one fails, and so does a bound that is not a number.
  ExpectAnswers({}, {
      {"?- random(3, 3, R).", "R = 3 | ** yes"},
      {"?- random(-4, 0, R).", "R = 0 | ** yes"},
      {"?- random(4, 2, R).", "** no"},
      {"?- random(5, 7).", "** no"},
      {"?- random(0, R).", "R = 0 | ** yes"},
      {"?- random(-3, R).", "R = 0 | ** yes"},
      {"?- random(1, R).", "R = 0 | ** yes"},
      {"?- random(a, R).", "** no"},
  });
}

TEST(ControlBuiltins, SeededEnginesDrawTheSameNumbers) {
  // A new session per call makes the seed the only difference between the runs. Three kinds of
  // draw are compared in one text, and the wide ranges make an accidental match of seeds 7 and 8
  // very unlikely.
  auto draws = [](uint64_t seed) {
    Session s;
    s.engine.SeedRandom(seed);
    return Answers(s, "?- random(1000000000, A), random(B), random(5, 900000000, C).");
  };
  EXPECT_EQ(draws(7), draws(7));
  EXPECT_NE(draws(7), draws(8));
}

TEST(ControlBuiltins, RevarGivesTheVariableAFreshValue) {
  // In p the caller's X keeps 1 while the clause goes on with a new variable that takes 2, so
  // revar detaches the clause's variable and does not undo the binding. The argument must be a
  // variable of the clause: an atom or a compound term makes the goal fail, even if a variable
  // stands inside it.
  ExpectAnswers({"p(X, Y) :- X = 1, revar(X), X = 2, Y = X.", "q(Y) :- revar(a), Y = 1.", "r(Y) :- Y = 1, revar(Y).",
                 "s(Y) :- Z = 1, revar(f(Z)), Y = Z."},
                {
                    {"?- p(X, Y).", "X = 1 | Y = 2 | ** yes"},
                    {"?- q(Y).", "** no"},
                    {"?- r(Y).", "Y = 1 | ** yes"},
                    {"?- s(Y).", "** no"},
                });
}

TEST(ControlBuiltins, RevarUnderAChoicePointKeepsTheFreshVariableOnBacktracking) {
  // the renamed register is recorded for the choice point of n/1: backtracking into n/1
  // hands it the fresh variable (bound to 5), which neither clause matches
  ExpectAnswers({"n(1).", "n(2).", "t(Y) :- n(Z), revar(Z), Z = 5, Y = Z.", "u(Y) :- n(Z), Z = Y."}, {
      {"?- t(Y).", "Y = 5 | ** yes"},
      {"?- u(Y).", "Y = 1 | ** yes | Y = 2 | ** yes"},
  });
}

}  // namespace
}  // namespace quorvel
