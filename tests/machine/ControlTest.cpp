#include <gtest/gtest.h>

#include <span>

#include "TestHost.h"
#include "builtins/BuiltinFamilies.h"

namespace quorvel {
namespace {

using testing::Session;

const std::vector<std::string> Program = {
    "mem(X, [X|_]).",
    "mem(X, [_|T]) :- mem(X, T).",
    "c(1) :- !.",
    "c(2).",
    "t(X) :- (c(1), X = a ; X = b).",
    "pos(1).",
    "sign(X, S) :- (pos(X) -> S = pos ; S = neg).",
    "a(1).",
    "b(2).",
    "big(7).",
    "first(X) :- mem(X, [a, b, c]), !.",
    "pick(X) :- (mem(X, [a, b]) ; X = z).",
    "twice(X, Y) :- (X = 1 ; X = 2), (Y = x ; Y = y).",
    "p :- c -> t.",
    "late(R) :- (a(1) ; b(1)), R = done.",
    "swap(X, Y, Z) :- (mem(X, [1]), mem(Y, [2]) ; mem(Y, [3]), mem(X, [4])), Z = f(X, Y).",
};

struct Case {
  std::string query;
  std::string output;
};

void Check(const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    Session s;
    s.Type(Program);
    ASSERT_TRUE(s.host.compileErrors.empty()) << s.host.compileErrors[0];
    s.Type(c.query);
    EXPECT_EQ(s.host.output, c.output) << c.query;
    EXPECT_TRUE(s.host.compileErrors.empty() && s.host.runErrors.empty()) << c.query;
  }
}

// Each query in a fresh session that has typed `program` first, with the output it gives.
void CheckProgram(const std::vector<std::string>& program, std::span<const Case> cases) {
  for (const auto& c : cases) {
    Session s;
    s.Type(program);
    s.Type(c.query);
    EXPECT_EQ(s.host.output, c.output) << c.query;
  }
}

// Queries run one after another in one session, each with the output it adds.
void CheckSteps(Session& s, const std::vector<Case>& steps) {
  for (const auto& c : steps) {
    s.host.output.clear();
    s.Type(c.query);
    EXPECT_EQ(s.host.output, c.output) << c.query;
  }
}

TEST(Control, Answers) {
  Check({
      {"?- a(1).", "\n\n** yes\n"},
      {"?- a(2).", "\n** no\n"},
      {"?- undefined(X).", "\n** no\n"},
      {"?- mem(X, [a, b]).", "\nX = a\n** yes\n\nX = b\n** yes\n"},
      {"?- twice(X, Y).",
       "\n\nX = 1\nY = x\n** yes\n\n\nX = 1\nY = y\n** yes\n\n\nX = 2\nY = x\n** yes\n\n\nX = 2\nY = y\n** yes\n"},
      {"?- X = f(Y, [1, 2|T]).", "\n\nX = f(_9, [1, 2|_3])\nY = _9\nT = _3\n** yes\n"},
      {"?- first(X).", "\nX = a\n** yes\n"},
      {"?- late(R).", "\nR = done\n** yes\n"},
  });
}

TEST(Control, IfThenElseCommitsAndUndoes) {
  Check({
      {"?- (mem(X, [a, b]) -> true ; fail).", "\nX = a\n** yes\n"},
      {"?- sign(-1, S).", "\nS = neg\n** yes\n"},
      {"?- sign(1, S).", "\nS = pos\n** yes\n"},
      {"?- X = 2, big(X) -> print(big) ; print(small).", "small\nX = _1\n** yes\n"},
      {"?- p.", "\n\n** yes\n"},  // an if-then without else goes on when its condition fails
      {"?- ((mem(X, [a, b]), X = b) -> print(X) ; print(none)), nl.", "b\n\nX = b\n** yes\n"},
      {"?- ((mem(X, [a, b]), X = c) -> print(X) ; print(none)), nl.", "none\n\nX = _1\n** yes\n"},
  });
}

TEST(Control, NegationDiscardsItsAlternatives) {
  Check({
      {"?- not(mem(c, [a, b])).", "\n\n** yes\n"},
      {"?- not(mem(a, [a, b])).", "\n** no\n"},
      {"?- mem(X, [a, b, c]), not(X = b).", "\nX = a\n** yes\n\nX = c\n** yes\n"},
      {"?- not(not(mem(X, [a]))).", "\nX = a\n** yes\n"},  // the two negations cancel when compiled
  });
}

TEST(Control, CutsStayInsideTheirClause) {
  Check({
      {"?- t(X).", "\nX = a\n** yes\n\nX = b\n** yes\n"},
      {"?- c(X).", "\nX = 1\n** yes\n"},
      {"?- pick(X).", "\nX = a\n** yes\n\nX = b\n** yes\n\nX = z\n** yes\n"},
  });
}

TEST(Control, VariablesOfBranchesAreOneVariable) {
  Check({
      {"?- a(X) ; b(X).", "\nX = 1\n** yes\n\nX = 2\n** yes\n"},
      {"?- swap(X, Y, Z).", "\n\nX = 1\nY = 2\nZ = f(1, 2)\n** yes\n\n\nX = 4\nY = 3\nZ = f(4, 3)\n** yes\n"},
      {"?- (a(A) ; b(B)), print(A, B), nl.", "1_2\n\n\nA = 1\nB = _2\n** yes\n_22\n\n\nA = _2\nB = 2\n** yes\n"},
  });
}

// A variable that the branch taken left unset, built into a term after the branches: it is that
// term's argument of its own, and the arguments after it stay where they belong.
TEST(Control, VariableLeftUnsetByABranchBuiltIntoATerm) {
  Check({
      {"?- (a(A), fail ; true), T = f(A, B, c), print(T), nl.",
       "f(_3, _4, c)\n\n\nA = _3\nT = f(_3, _4, c)\nB = _4\n** yes\n"},
      {"?- (a(A), fail ; true), T = [A, B], print(T), nl.", "[_7, _4]\n\n\nA = _7\nT = [_7, _4]\nB = _4\n** yes\n"},
      {"?- (a(A), fail ; true), T = f(A, B), U = g(T, A), print(U), nl.",
       "g(f(_3, _4), _3)\n\n\nA = _3\nT = f(_3, _4)\nB = _4\nU = g(f(_3, _4), _3)\n** yes\n"},
  });
}

TEST(Control, UnknownInstructionEndsTheQuery) {
  Session s;
  s.Type("p(1).");
  s.engine.StoreInstruction(s.engine.ClauseCode(s.engine.FindPredicate("p", 1)) + 2, MakeInstruction(77));
  s.Type("?- p(X).");
  EXPECT_EQ(s.host.runErrors, (std::vector<std::string>{"Run time error: unknown operation "}));
}

// Heads of every kind in one chain: each call tries exactly the clauses its arguments can match, in order.
TEST(Control, ClausesPickedByTheirArguments) {
  const Case cases[] = {
      {"?- k([], X).", "\nX = nil\n** yes\n\nX = any\n** yes\n"},
      {"?- k(1, X).", "\nX = one\n** yes\n\nX = any\n** yes\n\nX = onef\n** yes\n"},
      {"?- k(f(2), X).", "\nX = f\n** yes\n\nX = any\n** yes\n"},
      {"?- k(g(2), X).", "\nX = g\n** yes\n\nX = any\n** yes\n"},
      {"?- k(h(2), X).", "\nX = any\n** yes\n"},
      {"?- k(\"s\", X).", "\nX = text\n** yes\n\nX = any\n** yes\n"},
      {"?- k(Y, atom).", "\nY = a\n** yes\n"},
      {"?- k(1, onef).", "\n\n** yes\n"},
      {"?- k(b, X), k([1], Y).",
       "\n\nX = b\nY = list\n** yes\n\n\nX = b\nY = any\n** yes\n\n\nX = any\nY = list\n** yes\n\n\nX = any\nY = any\n"
       "** yes\n"},
      {"?- k(c, X).", "\nX = any\n** yes\n"},
  };
  CheckProgram({"k([], nil).", "k([_|_], list).", "k(a, atom).", "k(1, one).", "k(f(_), f).", "k(\"s\", text).",
               "k(g(_), g).", "k(b, b).", "k(_, any).", "k(1.0, onef)."},
               cases);
}

// Number tests pick clauses by value: 0, 0.0 and -0.0 are one number, and a computed 2.5 is the written one.
TEST(Control, ClausesPickedByNumberValue) {
  const Case cases[] = {
      {"?- z(0, X).", "\nX = zero\n** yes\n\nX = fzero\n** yes\n\nX = nzero\n** yes\n\nX = n(0)\n** yes\n"},
      {"?- z(-0.0, X).",
       "\nX = zero\n** yes\n\nX = fzero\n** yes\n\nX = nzero\n** yes\n\nX = n(-0.0)\n** yes\n"},
      {"?- z(3, X).", "\nX = n(3)\n** yes\n"},
      {"?- X is 5 / 2, z(X, Y).", "\n\nX = 2.5\nY = n(2.5)\n** yes\n\n\nX = 2.5\nY = half\n** yes\n"},
  };
  CheckProgram({"z(0, zero).", "z(0.0, fzero).", "z(-0.0, nzero).", "z(N, n(N)).", "z(2.5, half)."}, cases);
}

// A number that equals none of a predicate's (one or two) number tests enters the one clause left at
// once; an equal number, of either kind or sign of zero, still finds its numbered clauses first.
// (Clause selection derives this with the predicate's switch, at its first call: each query calls
// both predicates once before.)
TEST(Control, ClausesLeftByAnUntestedNumber) {
  const Case cases[] = {
      {"?- f(9, n(9)), g(9, n(9)), f(0, X).", "\nX = zero\n** yes\n\nX = n(0)\n** yes\n"},
      {"?- f(9, n(9)), g(9, n(9)), f(-0.0, X).", "\nX = zero\n** yes\n\nX = n(-0.0)\n** yes\n"},
      {"?- f(9, n(9)), g(9, n(9)), f(1, X).", "\nX = one\n** yes\n\nX = n(1)\n** yes\n"},
      {"?- f(9, n(9)), g(9, n(9)), f(2, X).", "\nX = n(2)\n** yes\n"},
      {"?- f(9, n(9)), g(9, n(9)), f(0.5, X).", "\nX = n(0.5)\n** yes\n"},
      {"?- f(9, n(9)), g(9, n(9)), f(2, one).", "\n** no\n"},
      {"?- f(9, n(9)), g(9, n(9)), g(1, X).", "\nX = one\n** yes\n\nX = n(1)\n** yes\n"},
      {"?- f(9, n(9)), g(9, n(9)), g(7, X).", "\nX = n(7)\n** yes\n"},
  };
  CheckProgram({"f(0, zero).", "f(1.0, one).", "f(N, n(N)).", "g(1, one).", "g(N, n(N))."}, cases);
}

// A number equal to a test enters its clause at once when that clause comes first and cuts before
// anything could fail; a clause without a test before it still comes first. (The queries call both
// predicates once before, as in the test above.)
TEST(Control, ClausesEnteredByAnEqualNumber) {
  const Case cases[] = {
      {"?- h(9, _), k(9, first(9)), h(0, X).", "\n\n_1 = n(9)\nX = zero\n** yes\n"},
      {"?- h(9, _), k(9, first(9)), h(-0.0, X).", "\n\n_1 = n(9)\nX = zero\n** yes\n"},
      {"?- h(9, _), k(9, first(9)), h(1, X).", "\n\n_1 = n(9)\nX = one\n** yes\n"},
      {"?- h(9, _), k(9, first(9)), h(0, one).", "\n** no\n"},
      {"?- h(9, _), k(9, first(9)), k(0, X).",
       "\n\n_1 = n(9)\nX = first(0)\n** yes\n\n\n_1 = n(9)\nX = zero\n** yes\n"},
  };
  CheckProgram({"h(0, R) :- !, R = zero.", "h(1.0, R) :- !, R = one.", "h(N, n(N)).", "k(N, first(N)).",
                "k(0, R) :- !, R = zero."},
               cases);
}

// A clause whose head cannot fail on the first argument it was picked by (and on unbound arguments
// where it builds terms), followed at once by a cut, is entered without a choice point (the cut
// would remove it): the answers are the cut's.
TEST(Control, ClausesThatCutFirst) {
  const Case cases[] = {
      {"?- g(a, X).", "\nX = 1\n** yes\n"},
      {"?- g(b, X).", "\nX = 2\n** yes\n"},
      {"?- g(a, X), X = 2.", "\n** no\n"},
      {"?- g(A, X).", "\n\nA = a\nX = 1\n** yes\n"},
      {"?- k(1, X).", "\nX = one\n** yes\n"},
      {"?- k(7, X).", "\nX = big\n** yes\n\nX = other\n** yes\n"},
      {"?- h(3, r), g(a, Y).", "\nY = 1\n** yes\n"},
      {"?- z.", "\n** no\n"},
      {"?- (g(a, X) ; X = 3).", "\nX = 1\n** yes\n\nX = 3\n** yes\n"},
      // heads that build in arguments: only unbound, distinct ones leave no choice point
      {"?- e(f(1), R).", "\nR = g(1)\n** yes\n"},
      {"?- e(f(1), h(2)).", "\n** no\n"},
      {"?- e(f(1), other).", "\n\n** yes\n"},
      {"?- e(f(1), g(R)).", "\nR = 1\n** yes\n"},
      {"?- k2(a, Z, Z).", "\nZ = _1\n** yes\n"},
      {"?- k2(a, A, B).", "\n\nA = p(_5)\nB = q(_5)\n** yes\n"},
  };
  CheckProgram({"h(0, _) :- !.", "h(N, R) :- M is N - 1, h(M, R).", "g(a, X) :- !, X = 1.", "g(_, 2).",
               "k(1.0, X) :- !, X = one.", "k(N, big) :- N > 5.", "k(_, other).", "z :- !, fail.", "z.",
               "e(f(X), g(Y)) :- !, Y = X.", "e(_, other).", "k2(a, p(X), q(X)) :- !.", "k2(_, Z, Z)."},
               cases);
}

// A clause that opens with comparisons of its head's variables and numbers, then a cut, is passed
// over when they fail on plain numbers and, with a head that only names its arguments, entered
// without a choice point when they hold; anything else (a head that may still fail, an operand
// that is no number) runs the clause as written.
TEST(Control, ClausesWithGuards) {
  const Case cases[] = {
      {"?- g(1, 2, R).", "\nR = lt\n** yes\n"},
      {"?- g(2.0, 2, R).", "\nR = eq\n** yes\n"},
      {"?- g(3, 2, R).", "\nR = gt\n** yes\n"},
      {"?- g(3, 2, lt).", "\n** no\n"},
      {"?- g(a, 2, R).", "\nR = gt\n** yes\n"},
      {"?- g(X, 2, R).", "\n\nX = _1\nR = gt\n** yes\n"},
      {"?- (g(1, 2, gt) ; g(5, 5, R)).", "\n\n** yes\n\nR = eq\n** yes\n"},
      {"?- c(12, S, C).", "\n\nS = 2\nC = 1\n** yes\n"},
      {"?- c(7, S, C).", "\n\nS = 7\nC = 0\n** yes\n"},
      {"?- c(12, S, 0).", "\nS = 12\n** yes\n"},
      {"?- k(2, 1, Z).", "\nZ = 1\n** yes\n"},
      {"?- k(1, 1, Z).", "\nZ = 2\n** yes\n\nZ = 3\n** yes\n"},
      {"?- k(2, 1, 3).", "\n\n** yes\n"},
      {"?- p(3).", "\n\n** yes\n"},
      {"?- p(2).", "\n** no\n"},
      {"?- p(X).", "\nX = low\n** yes\n"},
  };
  CheckProgram({"g(X, Y, lt) :- X < Y, !.", "g(X, Y, eq) :- X >= Y, X =< Y, !.", "g(_, _, gt).",
               "c(T, S, 1) :- T >= 10, !, S is T - 10.", "c(T, T, 0).", "k(A, B, 1) :- A > B, !.", "k(A, A, 2).",
               "k(_, _, 3).", "p(X) :- X > 2.5, !.", "p(low)."},
               cases);
}

// A clause whose body opens with comparisons and goes on without a cut is passed over as the
// alternative of a choice point when they fail on plain numbers, and kept when they hold or cannot
// be decided. (Each query starts with `true`, which sets the query's frame limit, as guards need.)
TEST(Control, AlternativesPassedOverByTheirGuards) {
  const Case cases[] = {
      {"?- true, f(0, X).", "\nX = zero\n** yes\n"},
      {"?- true, f(1, X).", "\nX = one\n** yes\n"},
      {"?- true, f(1.0, X).", "\nX = one\n** yes\n"},
      {"?- true, f(12, X).", "\nX = n(12)\n** yes\nx\nX = big(12)\n** yes\n"},
      {"?- true, f(10.5, X).", "\nX = n(10.5)\n** yes\nx\nX = big(10.5)\n** yes\n"},
      {"?- true, f(-3, X).", "\nX = m(-3)\n** yes\n"},
      {"?- true, f(-7, X).", "\n** no\n"},
      {"?- true, f(X, Y).", "\n\nX = 0\nY = zero\n** yes\n\n\nX = 1\nY = one\n** yes\n"},
      {"?- true, g(2, R).", "\nR = a\n** yes\n\nR = b\n** yes\n"},
      {"?- true, g(0, R).", "\nR = a\n** yes\n"},
      {"?- true, s(2, Y).", "\nY = one\n** yes\n\nY = two\n** yes\n"},
      {"?- true, fib(10, F).", "\nF = 55\n** yes\n"},
      {"?- true, a(2, Y).", "\nY = 1\n** yes\n\nY = 2\n** yes\n\nY = 4\n** yes\n"},
      {"?- true, a(7, Y).", "\nY = 1\n** yes\n\nY = 2\n** yes\n\nY = 3\n** yes\n\nY = 4\n** yes\n"},
  };
  CheckProgram({"f(0, zero).", "f(1, one).", "f(N, n(N)) :- N > 1.", "f(N, m(N)) :- N < 0, N > -5.",
                "f(N, big(N)) :- N >= 1, N >= 10, print(x).", "g(X, a).", "g(X, b) :- X > 1.",
                "s(X, Y) :- X > 1, Y = one.", "s(_, two).", "fib(0, 0).", "fib(1, 1).",
                "fib(N, F) :- N > 1, N1 is N - 1, N2 is N - 2, fib(N1, F1), fib(N2, F2), F is F1 + F2.",
                "a(X, 1).", "a(X, 2).", "a(X, 3) :- X > 5.", "a(X, 4)."},
               cases);
}

// A guard's number may be an integer held in the cell itself rather than a table index (compiled
// code may carry one): it is compared as that number, never taken for an argument register.
TEST(Control, GuardWithAnInlineNumber) {
  const Case cases[] = {
      {"?- true, g(-9, R).", "\nR = lt\n** yes\n"},
      {"?- true, g(1, R).", "\nR = ge\n** yes\n"},
      {"?- true, g(-3, R).", "\nR = ge\n** yes\n"},
  };
  for (const auto& c : cases) {
    Session s;
    s.Type({"g(X, lt) :- X < 5, !.", "g(_, ge)."});
    int32_t p = s.engine.ClauseCode(s.engine.FindPredicate("g", 2));
    for (int steps = 0; s.engine.ReadInstruction(p).op != OP_put_number; ++p) ASSERT_LT(++steps, 40);
    const Instruction i = s.engine.ReadInstruction(p);
    s.engine.StoreInstruction(p, MakeInstruction(i.op, TEngine::InlineNumber(-3), i.b));
    s.Type(c.query);
    EXPECT_EQ(s.host.output, c.output) << c.query;
  }
}

// A choice point keeps only the caller's registers that its code after the call may read (for a
// clause of more than a few variables: the padding P1..P4 makes them more). q's first clause fills
// the registers with its own variables before it fails, so a register read after the call that the
// choice point did not keep would show q's 1 instead of the caller's value: read by a structure's
// argument, an if-then-else or disjunction branch, a list match, or only on some paths.
TEST(Control, BacktrackingKeepsTheRegistersReadAfterTheCall) {
  const Case cases[] = {
      {"?- t1(R).", "\nR = f(w, z)\n** yes\n"},
      {"?- t3(1, R).", "\nR = v\n** yes\n"},
      {"?- t3(0, R).", "\nR = none\n** yes\n"},
      {"?- t4(R).", "\nR = v\n** yes\n\nR = w\n** yes\n"},
      {"?- t5(1, R).", "\nR = pos\n** yes\n"},
      {"?- t5(0, R).", "\nR = _1\n** yes\n"},
      {"?- t6(R).", "\nR = p - [q]\n** yes\n"},
      {"?- t7(R).", "\nR = v1\n** yes\n\nR = v2\n** yes\n"},
  };
  const std::string pad = "P1 = 1, P2 = 2, P3 = 3, P4 = 4, ";
  CheckProgram({"q(N) :- r(N, A, B, C, D), A > 100, B > C, D > 0.", "q(_).", "r(N, N, N, N, N).",
               "t1(R) :- A = x, B = y, C = z, D = w, " + pad + "q(1), R = f(D, C).",
               "t3(X, R) :- A = a, B = b, V = v, " + pad + "q(1), (X > 0 -> R = V ; R = none).",
               "t4(R) :- A = a, B = b, V = v, W = w, " + pad + "q(1), (R = V ; R = W).",
               "t5(X, R) :- A = a, B = b, " + pad + "q(1), (X > 0 -> Y = pos ; true), R = Y.",
               "t6(R) :- A = a, B = b, L = [p, q], " + pad + "q(1), L = [H|T], R = H-T.",
               "t7(R) :- A = a, B = b, (V = v1 ; V = v2), " + pad + "q(1), R = V."},
               cases);
}

// Clauses whose bodies hold only light built-ins and cuts before one last call (or none) run
// without a frame, in registers of their own: their cut still cuts to the clause's barrier, and a
// caller's registers are as they were when such a clause fails inside the caller's disjunction.
TEST(Control, ClausesWithoutFrames) {
  const Case cases[] = {
      {"?- mx(3, 7, Z).", "\nZ = 7\n** yes\n"},
      {"?- mx(9, 7, Z).", "\nZ = 9\n** yes\n"},
      {"?- mx(9, 7, 7).", "\n\n** yes\n"},
      {"?- c(1, R).", "\nR = f(1, 1)\n** yes\n"},
      {"?- c(-1, R).", "\nR = _1\n** yes\n\nR = f(-1, -1)\n** yes\n"},
      {"?- d(1, R).", "\nR = g(1)\n** yes\n"},
      {"?- w(a).", "\n** no\n"},
      {"?- sg(-2, S), sg(2, T).", "\n\nS = neg\nT = pos\n** yes\n"},
      {"?- u(100000, R).", "\nR = end\n** yes\n"},
      {"?- t(1, Y), t(8, W).", "\n\nY = 5\nW = 8\n** yes\n"},
      {"?- not(lt(1)).", "\n\n** yes\n"},
  };
  CheckProgram({"mx(X, Y, X) :- X >= Y, !.", "mx(_, Y, Y).", "lt(A) :- A < 0.",
               "c(A, R) :- B = f(A, C), (lt(A) ; R = B), C = A.", "d(A, R) :- B = g(A), (A = 1, lt(A) ; R = B).",
               "w(X) :- X == a, !, fail.", "w(_).", "sg(X, S) :- X < 0, !, S = neg.", "sg(_, pos).",
               "u(N, R) :- N > 0, M is N - 1, u(M, R).", "u(0, end).", "t(X, Y) :- mx(X, 5, Z), Y = Z."},
               cases);
}

// A last call that turns out to be a built-in (a host's row added after the clause was compiled)
// gets the frame that the clause went without: the built-in returns into the clause, which
// returns to its caller.
BuiltinResult Same3(BuiltinContext& call) { return call.Return(call.engine.A[3], call.args[1]); }
constexpr BuiltinRow Same3Row{125, "same3", 3, 3, true, false, Same3};

TEST(Control, ClauseWithoutFrameCallingALaterBuiltin) {
  Session s;
  s.Type({"p(X, Z) :- Y is X + 1, same3(Y, X, Z).", "q(R, Z) :- p(1, Z), R = done."});
  s.engine.RegisterBuiltin(Same3Row);
  s.Type("?- q(R, Z).");
  EXPECT_EQ(s.host.output, "\n\nR = done\nZ = 2\n** yes\n");
}

// A chain too long for the per-tag switch, called with A1 unbound and A2 bound: every clause whose
// second argument can match answers, in order, including the ones that take any second argument.
TEST(Control, LongChainsPickedBySecondArgument) {
  Session s;
  std::vector<std::string> program;
  std::string expected;
  for (int i = 1; i <= 80; ++i) {
    program.push_back("e(e" + std::to_string(i) + ", d" + std::to_string(i % 3) + ").");
    if (i % 3 == 1) expected += "\nX = e" + std::to_string(i) + "\n** yes\n";
    if (i == 40) {
      program.push_back("e(any, _).");
      program.push_back("e(list, [_]).");
      expected += "\nX = any\n** yes\n";
    }
  }
  s.Type(program);
  s.Type("?- e(X, d1).");
  EXPECT_EQ(s.host.output, expected);
  s.host.output.clear();
  s.Type("?- e(X, [a]).");
  EXPECT_EQ(s.host.output, "\nX = any\n** yes\n\nX = list\n** yes\n");

  // a clause of the wanted second argument whose head also tests a third is still tested on it,
  // in a chain short enough for the switch and in one that the index takes
  for (const int clauses : {40, 80}) {
    program.clear();
    std::string withX, withY;
    for (int i = 1; i <= clauses; ++i) {
      const bool x = i % 8 == 1;
      program.push_back("t" + std::to_string(clauses) + "(" + std::to_string(i) + ", d" + std::to_string(i % 4) + ", " + (x ? "x" : "y") + ").");
      if (i % 4 == 1) (x ? withX : withY) += "\nX = " + std::to_string(i) + "\n** yes\n";
    }
    s.Type(program);
    s.host.output.clear();
    s.Type("?- t" + std::to_string(clauses) + "(X, d1, x).");
    EXPECT_EQ(s.host.output, withX);
    s.host.output.clear();
    s.Type("?- t" + std::to_string(clauses) + "(X, d1, y).");
    EXPECT_EQ(s.host.output, withY);
  }

  // the program changed while retries go along the index: a retracted clause still answers, one
  // added at the end answers too
  s.host.output.clear();
  s.Type("?- e(X, d1), print(X), nl, X == e4, retract(e(e7, d1)), assert(e(last, d1)), fail.");
  std::string seen;
  for (int i = 1; i <= 79; i += 3) seen += "e" + std::to_string(i) + "\n" + (i == 40 ? "any\n" : "");
  EXPECT_EQ(s.host.output, seen + "last\n\n** no\n");
}

// asserta on a chain long enough for an index adds at the end and moves the clause to the
// front, and retracting the first clause moves the second into its place; the index follows
// both, so lookups by the first argument see every clause in order.
TEST(Control, AnIndexedChainChangedAtItsFrontAnswersInOrder) {
  Session s;
  std::vector<std::string> program;
  for (int i = 1; i <= 100; ++i) program.push_back("r(" + std::to_string(i) + ", old).");
  s.Type(program);
  const std::vector<Case> steps = {
      {"?- r(50, X).", "\nX = old\n** yes\n"},
      {"?- asserta(r(50, new)), asserta(r(200, front)), r(50, X), print(X), nl, fail.", "new\nold\n\n** no\n"},
      {"?- r(200, X).", "\nX = front\n** yes\n"},
      {"?- asserta(r(_, any)), r(7, X), print(X), nl, fail.", "any\nold\n\n** no\n"},
      {"?- retract(r(_, any)), retract(r(50, new)), r(50, X), print(X), nl, fail.", "old\n\n** no\n"},
      {"?- r(X, front).", "\nX = 200\n** yes\n"},
      {"?- retract(r(200, front)), retract(r(1, old)), r(1, X).", "\n** no\n"},
      {"?- r(2, X), r(100, Y).", "\n\nX = old\nY = old\n** yes\n"},
  };
  CheckSteps(s, steps);
  std::string all;
  for (int i = 2; i <= 100; ++i) all += std::to_string(i) + "\n";
  s.host.output.clear();
  s.Type("?- r(K, old), print(K), nl, fail.");
  EXPECT_EQ(s.host.output, all + "\n** no\n");
}

// What clause selection and calls derive from the code holds only until the program changes, also inside one query.
TEST(Control, ClauseSelectionAndCallsFollowProgramChanges) {
  Session s;
  s.Type({"f(a, 1).", "f(b, 2)."});
  const std::vector<Case> steps = {
      {"?- f(b, X), assert(f(c, 3)), f(c, Y).", "\n\nX = 2\nY = 3\n** yes\n"},
      {"?- retract(f(a, 1)), f(Z, 1).", "\n** no\n"},
      {"?- f(Z, 3).", "\nZ = c\n** yes\n"},
      {"?- g(1).", "\n** no\n"},
      {"?- assert(g(1)), g(1).", "\n\n** yes\n"},
      {"?- retract(g(1)), g(X).", "\n** no\n"},
      {"?- assert(g(2)), g(X).", "\nX = 2\n** yes\n"},
  };
  CheckSteps(s, steps);
}

// A call in a clause finds its predicate's clauses as they are now, through clause selection the
// call remembers: after the first clause is retracted, another is put in front, the predicate
// shrinks to one clause and grows back, and when the caller is traced.
TEST(Control, CallsInClausesFollowTheirPredicatesChanges) {
  Session s;
  s.Type({"p(1).", "p(2).", "q(X) :- p(X).", "s(a).", "s([x]).", "t(X) :- s(X)."});
  const std::vector<Case> steps = {
      // by the first argument's tag, one clause is left: the call enters it at once
      {"?- t(a), t([x]).", "\n\n** yes\n"},
      {"?- asserta(s(b)), t(b), t(a), t([x]).", "\n\n** yes\n"},
      {"?- retract(s(b)), t(b).", "\n** no\n"},
      {"?- q(X), print(X), fail.", "12\n** no\n"},
      {"?- retract(p(1)), q(X), print(X), fail.", "2\n** no\n"},
      {"?- asserta(p(0)), q(X), print(X), fail.", "02\n** no\n"},
      {"?- retract(p(0)), q(X), print(X), fail.", "2\n** no\n"},
      {"?- retract(p(2)), q(X).", "\n** no\n"},
      {"?- assert(p(5)), q(X), print(X), fail.", "5\n** no\n"},
      {"?- assert(p(a)), q(a), q(5), q(X), print(X), fail.", "5a\n** no\n"},
  };
  CheckSteps(s, steps);
}

// A clause whose head is certain to fail on the call's terms (two different constants met, two
// structures of different functors) is passed over without being tried: the answers, their order and
// the names of the variables made after them are those of trying it and failing. (The outputs were
// taken from the engine before it passed such clauses over.)
TEST(Control, HeadsCertainToFailArePassedOverUnseen) {
  const Case cases[] = {
      {"?- mem(h(a, b), [h(c, X), h(a, Y), h(Z, b)]), print(f(X, Y, Z, W)), nl.", "f(_3, b, _8, _33)\n\n\nX = _3\nY = b\nZ = _8\nW = _33\n** yes\n"
       "f(_3, _6, a, _33)\n\n\nX = _3\nY = _6\nZ = a\nW = _33\n** yes\n"},
      {"?- pick(f(1), [f(2), f(3), f(1)]), print(g(A, B)), nl.", "g(_25, _26)\n\n\nA = _25\nB = _26\n** yes\ng(_25, _26)\n\n\nA = _25\nB = _26\n** yes\n"},
      {"?- q(g(b), [g(a), g(b), g(b)]), print(h(T)), nl.", "h(_25)\n\nT = _25\n** yes\n"},
      {"?- mem(h(X, 1), [h(a, 2), h(b, 1), h(c, 1)]), print(X), nl.", "b\n\nX = b\n** yes\nc\n\nX = c\n** yes\n"},
      {"?- same(k(1), k(2), R), print(t(R, S)), nl.", "t(no, _8)\n\n\nR = no\nS = _8\n** yes\n"},
      {"?- same(k(1), k(1), R), print(t(R, S)), nl.", "t(yes, _14)\n\n\nR = yes\nS = _14\n** yes\nt(no, _8)\n\n\nR = no\nS = _8\n** yes\n"},
      {"?- mem(h(a, 1), [h(a, 1.0), h(a, 2)]), print(u(V)), nl.", "u(_25)\n\nV = _25\n** yes\n"},
      {"?- mem(g(x), [g(y), f(x), [x], x, g(x)]), print(v(V)), nl.", "v(_35)\n\nV = _35\n** yes\n"},
  };
  const std::vector<std::string> program = {"mem(X, [X|_]).", "mem(X, [_|T]) :- mem(X, T).",
                                            "pick(X, [X|_]).", "pick(X, [_, X|_]).",
                                            "pick(X, [_|T]) :- pick(X, T).", "q(X, [X|_]) :- !.",
                                            "q(X, [_|T]) :- q(X, T).", "same(X, X, yes).", "same(_, _, no)."};
  CheckProgram(program, cases);
  // traced, such a clause is tried and fails as any other
  Session s;
  s.Type(program);
  s.host.FTraceAll = true;
  s.Type("?- same(k(1), k(2), R).");
  EXPECT_NE(s.host.output.find("Starting clause 1 of same/3"), std::string::npos) << s.host.output;
  EXPECT_NE(s.host.output.find("Clause 1 of same/3 has failed"), std::string::npos) << s.host.output;
}

// A call enters the clauses it found the last time it ran, as long as no code has changed since:
// clauses asserted or retracted between calls, or while the query runs, are seen by the next call
// at the same place, down to a lone clause and none.
TEST(Control, CallsFollowTheClausesAddedAndRemoved) {
  Session s;
  s.Type({"p(1).", "p(2).", "q(X) :- p(X).", "r :- q(X), print(X), fail.", "r :- nl."});
  const std::vector<Case> steps = {
      {"?- r.", "12\n\n\n** yes\n"},
      {"?- retract(p(1)), r.", "2\n\n\n** yes\n"},
      {"?- assert(p(3)), r.", "23\n\n\n** yes\n"},
      {"?- r, retract(p(2)), r, retract(p(3)), r, assert(p(4)), assert(p(5)), r.", "23\n3\n\n45\n\n\n** yes\n"},
      {"?- retract(p(4)), r, retract(p(5)), r.", "5\n\n\n\n** yes\n"},
      {"?- q(X).", "\n** no\n"},
  };
  CheckSteps(s, steps);
}

// When the first argument leaves one clause, the call enters it at once: its head still tests
// the other arguments, and a clause added later to the chain is seen by the next call.
TEST(Control, OneClauseLeftByTheFirstArgumentStillTestsTheRest) {
  Session s;
  s.Type({"m([], x, y).", "m([_|_], a, b).", "m(7, n, N) :- N = seven."});
  const std::vector<Case> steps = {
      {"?- m([1], a, Z).", "\nZ = b\n** yes\n"},
      {"?- m([1], c, Z).", "\n** no\n"},
      {"?- m(7, n, Z), m([], Q, y).", "\n\nZ = seven\nQ = x\n** yes\n"},
      {"?- m([], x, y), assert(m([], z, w)), m([], z, W).", "\nW = w\n** yes\n"},
      {"?- m([], A, B).", "\n\nA = x\nB = y\n** yes\n\n\nA = z\nB = w\n** yes\n"},
  };
  CheckSteps(s, steps);
}

}  // namespace
}  // namespace quorvel
