#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "TestHost.h"
#include "builtins/Arithmetic.h"

namespace quorvel {
namespace {

using testing::Session;

// Runs one query in a session of its own and gives what the console would show.
std::string Console(const std::vector<std::string>& lines) {
  Session s;
  s.Type(lines);
  std::string out = s.host.output;
  for (const auto& e : s.host.runErrors) out += "!" + e;
  return out;
}

// The text X is bound to by `?- X is <expression>.`
std::string ValueOf(const std::string& expression) {
  std::string out = Console({"?- X is " + expression + "."});
  auto at = out.find("X = ");
  if (at == std::string::npos) return out;
  return out.substr(at + 4, out.find('\n', at) - at - 4);
}

TEST(Arithmetic, NumericResults) {
  const std::pair<const char*, const char*> cases[] = {
      {"7/2", "3.5"},
      {"2/3", "0.6666666667"},
      {"1/3 * 3", "0.9999999999"},  // every result is rounded to 10 digits
      {"7 div 2", "3"},
      {"-7 div 2", "-3"},
      {"-7 mod 2", "-1"},
      {"mod(7, -2)", "1"},
      {"mod(7, 2)", "1"},
      {"7 mod 0", "undefined"},
      {"7.5 mod 2", "undefined"},
      {"7.0 mod 2", "1"},
      {"1.0e16 mod 7", "4"},
      {"1/0", "infinite"},
      {"sqrt(-4)", "imaginary"},
      {"sqrt(16)", "4"},
      {"ln(0)", "undefined"},
      {"ln(1)", "0"},
      {"7 - 2 - 1", "4"},
      {"1 - 2 + 3 - 4 + 5", "3"},
      {"1073741823 + 1 - 1", "1073741823"},  // a partial sum past the small integers
      {"0.5 + 0.5 + 1", "2"},
      {"2 + 3 * 4", "14"},
      {"2 * 3 + 4", "10"},
      {"- 3 + 4", "1"},
      {"-1", "-1"},
      {"-(5)", "-5"},
      {"(2 + 3) * 4", "20"},
      {"(1 + 2)", "3"},
      {"abs(-3) + sqr(3) + floor(2.7) + floor(-2.5)", "11"},
      {"exp(0) + cos(0) + sin(0) + arctan(0)", "2"},
      {"0.1 + 0.2", "0.3"},
      {"12345678901 + 0", "1.23456789e+10"},
      {"1073741823 + 1", "1073741824"},
      {"-1073741824 - 1", "-1073741825"},
      {"1073741823 * 1073741823", "1.152921502e+18"},
      {"123456789 * 987654321", "1.219326311e+17"},  // past 2^53: rounded as the doubles round it
      {"1073741824 - 1", "1073741823"},              // an operand past the small integers
      {"2.0 * 3", "6"},
      {"div(7, -2)", "-3"},
      {"1e300 * 1e300", "infinite"},
      {"3.0", "3.0"},  // a number as written stays as written
      {"val(a)", "97"},
      {"val(5)", "53"},
      {"val('b')", "98"},
      {"char(65)", "'A'"},
      {"char(0)", "char(0)"},
      {"char(65.5)", "char(65.5)"},
  };
  for (const auto& [expression, value] : cases) EXPECT_EQ(ValueOf(expression), value) << expression;
}

// Operands reached through variables in a clause's registers, as a running program has them: the
// run loop's own path for a number, an operator and a number gives what the full evaluation gives.
TEST(Arithmetic, ResultsOfOperandsInVariables) {
  struct Case {
    const char *op, *a, *b, *value;
  };
  const Case cases[] = {
      {"mod", "7", "-2", "1"},
      {"div", "-7", "2", "-3"},
      {"mod", "7", "0", "undefined"},
      {"mod", "7.5", "2", "undefined"},
      {"mod", "1.0e16", "7", "4"},
      {"+", "1073741823", "1", "1073741824"},  // past the small integers
      {"-", "-1073741824", "1", "-1073741825"},
      {"*", "32768", "32768", "1073741824"},
      {"*", "-32768", "32768", "-1073741824"},
      {"+", "0.5", "0.5", "1"},
      {"-", "3", "3.0", "0"},
      {"/", "7", "2", "3.5"},  // not one of the quick path's operators
      // integers written with a point or a sign of zero take the quick path on their integer values
      {"-", "1.0", "1", "0"},
      {"*", "-0.0", "5", "0"},
      {"+", "2.0", "-3.0", "-1"},
      {"*", "46341", "46341", "2147488281"},  // a product past 32 bits
      {"*", "-1073741824", "-1", "1073741824"},
      {"+", "1073741824", "-1", "1073741823"},
      {"+", "a", "1", "a + 1"},
  };
  for (const Case& c : cases) {
    const std::string clause = std::string("t(A, B, X) :- X is A ") + c.op + " B.";
    const std::string out = Console({clause, std::string("?- t(") + c.a + ", " + c.b + ", X)."});
    const auto at = out.find("X = ");
    EXPECT_EQ(at == std::string::npos ? out : out.substr(at + 4, out.find('\n', at) - at - 4), c.value) << clause;
  }
}

TEST(Arithmetic, SymbolicResults) {
  const std::pair<const char*, const char*> cases[] = {
      {"a + b", "a + b"},
      {"a + 0", "a"},
      {"0 + a", "a"},
      {"0 - a", "- a"},
      {"0 - (a + b)", "- (a + b)"},  // the sign covers the whole sum
      {"a * 1", "a"},
      {"1 * a", "a"},
      {"0 * a", "0"},
      {"a * 0", "0"},
      {"a / 0", "infinity"},
      {"a - (b + c)", "a - (b + c)"},
      {"a + (b * c)", "a + b * c"},
      {"a + (- b)", "a - b"},
      {"a - (- b)", "a + b"},
      {"(a + b) * c", "(a + b) * c"},
      {"a * (0 - 3)", "a * (-3)"},
      {"a + (0 - 3)", "a - 3"},
      {"a mod b", "a mod b"},
      {"f(1 + 2, a)", "f(3, a)"},
      {"sin(x)", "sin(x)"},
      {"val(a + 1)", "val(a + 1)"},
      {"(1, 2, 3) + 1", "(1, 2, 3) + 1"},
  };
  for (const auto& [expression, value] : cases) EXPECT_EQ(ValueOf(expression), value) << expression;
}

TEST(Arithmetic, VectorsAndMatrices) {
  const std::pair<const char*, const char*> cases[] = {
      {"(1, 2, 3) * 2", "(2, 4, 6)"},
      {"2 * (1, x)", "(2, 2 * x)"},
      {"(1, 2) * ((3) (4))", "11"},
      {"((1) (2)) * (3, 4)", "((3, 4) (6, 8))"},
      {"((1) (2)) * 3", "((3) (6))"},
      {"((1, 2) (3, 4)) * ((5, 6) (7, 8))", "((19, 22) (43, 50))"},
      {"(1, 2) * ((1, 2) (3, 4))", "(7, 10)"},
      {"((1, 2) (3, 4)) * ((1) (1))", "((3) (7))"},
      {"(1, 2) + (3, 4)", "(4, 6)"},
      {"((1, 2) (3, 4)) - ((1, 1) (1, 1))", "((0, 1) (2, 3))"},
      {"(a, 2) * ((3) (b))", "a * 3 + 2 * b"},
      {"(1, 2) + (1, 2, 3)", "(1, 2) + (1, 2, 3)"},  // no rule: symbolic
  };
  for (const auto& [expression, value] : cases) EXPECT_EQ(ValueOf(expression), value) << expression;
}

TEST(Arithmetic, IsAndComparisons) {
  const std::pair<const char*, bool> cases[] = {
      {"?- 6 is 2 * 3.", true},    {"?- 2 * 3 is 6.", true},    {"?- 7 is 2 * 3.", false},
      {"?- X is 5 - 5, X = 0.0.", true},
      {"?- 3 < a.", false},        {"?- 2 =< 2.0.", true},      {"?- 1 < 2.", true},
      {"?- 2 < 1 + 1.", false},    {"?- 2 > 1.", true},         {"?- 1 >= 2.", false},
      {"?- 1/3 * 3 < 1.", true},   {"?- (1 + 2) > 2.", true},   {"?- 1/0 > 1.", false},
  };
  for (const auto& [query, succeeds] : cases)
    EXPECT_EQ(Console({query}).find("** yes") != std::string::npos, succeeds) << query;
}

// Comparisons of two numbers in a clause's body, and as the guard that selects a clause: integers compare
// by their inline forms there, with the outcomes their values give.
TEST(Arithmetic, ComparisonsInClauses) {
  struct Case {
    const char *a, *op, *b;
    bool holds;
  };
  const Case cases[] = {
      {"2", "=<", "2.0", true},          {"1.0", "<", "1", false},
      {"-0.0", ">=", "0", true},         {"0", ">", "-0.0", false},
      {"1073741824", ">", "1073741823", true}, {"-1073741825", "<", "-1073741824", true},
      {"2.5", ">", "2", true},           {"3", "<", "2.5", false},
      {"-7", "<", "-6.0", true},         {"1000", ">=", "1.0e3", true},
  };
  for (const Case& c : cases) {
    const std::string test = std::string(c.a) + " " + c.op + " " + c.b;
    const std::string out = Console({std::string("g(A, B, yes) :- A ") + c.op + " B, !.", "g(_, _, no).",
                                     std::string("b(A, B, R) :- R = yes, A ") + c.op + " B.",
                                     std::string("?- X is ") + c.a + " + 0, g(X, " + c.b + ", R).",
                                     std::string("?- X is ") + c.a + " + 0, b(X, " + c.b + ", S)."});
    const bool holds = c.holds;
    EXPECT_NE(out.find(holds ? "R = yes" : "R = no"), std::string::npos) << test << "\n" << out;
    EXPECT_EQ(out.find("S = yes") != std::string::npos, holds) << test << "\n" << out;
  }
}

// Variables print with their heap addresses: arithmetic and = on plain cells use the heap as the
// full evaluation does, so the names of variables made after them stay the same.
TEST(Arithmetic, VariablesMadeAfterArithmeticKeepTheirNames) {
  EXPECT_EQ(Console({"?- A is 2 + 2, A > 3, B = g(C)."}), "\n\nA = 4\nB = g(_12)\nC = _12\n** yes\n");
  EXPECT_EQ(Console({"?- A is 2 + 2, A > 3, X = Y, 1 \\= 2, B = g(C)."}),
            "\n\nA = 4\nX = _10\nY = _10\nB = g(_24)\nC = _24\n** yes\n");
  // in clauses, where the run loop takes is/2 and the comparisons on numbers itself
  EXPECT_NE(Console({"q(N, Z) :- M is N + 1, M > 2, K is M, 1 =< K, X is K * 2 - 1, X >= 3, Z = h(W).",
                     "?- q(5, Z)."})
                .find("Z = h(_27)\n"),
            std::string::npos);
  EXPECT_NE(Console({"r(N, Z) :- N < 2, Z = a.", "r(N, Z) :- N >= 2, M is N - 1, Y = g(V), r(M, Z1), Z = f(Z1, Y).",
                     "?- r(3, Z)."})
                .find("Z = f(f(a, g(_31)), g(_13))\n"),
            std::string::npos);
  EXPECT_NE(Console({"s(Z, A, B) :- Z = A, 1 = 1, a = b.", "s(Z, A, B) :- Z = A, B = g(C).", "?- s(3, A, B)."})
                .find("B = g(_9)\n"),
            std::string::npos);
}

// `X is Y op Z` in a clause, which the run loop takes in one step where it can: the answers, the
// names of the variables made after it (the heap as the steps leave it), and the cases it leaves to
// the steps (a sum that is no small integer, an atom, an unbound operand, a bound result).
TEST(Arithmetic, ClauseSumsTakenInOneStepLeaveWhatTheirStepsLeave) {
  const std::vector<std::string> program = {
      "dec(N, M) :- M is N - 1.", "add(A, B, C) :- C is A + B.", "mul(A, C) :- C is A * 3.",
      "two(A, B) :- B is A + A.", "fresh(Y) :- X is Y + 1, print(f(X, Z)), nl.", "loop(0) :- !.",
      "loop(N) :- M is N - 1, loop(M)."};
  const std::pair<const char*, const char*> cases[] = {
      {"?- dec(5, M), print(g(M, V)), nl.", "g(4, _10)\n\n\nM = 4\nV = _10\n** yes\n"},
      {"?- add(2, 3, C), add(C, 0.5, D), print(h(C, D, W)), nl.",
       "h(5, 5.5, _18)\n\n\nC = 5\nD = 5.5\nW = _18\n** yes\n"},
      {"?- mul(1000000000, C).", "\nC = 3000000000\n** yes\n"},
      {"?- add(a, 1, C).", "\nC = a + 1\n** yes\n"},
      {"?- dec(5, 4).", "\n\n** yes\n"},
      {"?- dec(5, 3).", "\n** no\n"},
      {"?- two(-7, B), print(B), nl.", "-14\n\nB = -14\n** yes\n"},
      {"?- fresh(41).", "f(42, _10)\n\n\n** yes\n"},
      {"?- add(X, 1, C).", "\n\nX = _1\nC = _1 + 1\n** yes\n"},
      {"?- dec(2.5, M).", "\nM = 1.5\n** yes\n"},
      {"?- loop(100000), print(done(Q)), nl.", "done(_700002)\n\nQ = _700002\n** yes\n"},
  };
  for (const auto& [query, output] : cases) {
    std::vector<std::string> lines = program;
    lines.push_back(query);
    EXPECT_EQ(Console(lines), output) << query;
  }
}

TEST(Arithmetic, UnboundVariableStaysInTheExpression) {
  std::string out = Console({"?- X is A + 1, A = 2, Y is X."});
  EXPECT_NE(out.find("Y = 3"), std::string::npos) << out;
}

TEST(Arithmetic, ParseErrorStopsTheRun) {
  EXPECT_EQ(Console({"?- X is 7 mod 3 mod 2."}), "!-- Operator mod precedence error --");
  EXPECT_EQ(Console({"?- X is 5 - - 2."}), "!-- binary operator - has no operand --");
}

TEST(Arithmetic, CountingLoopRunsOnInlineIntegers) {
  Session s;
  s.Type(std::vector<std::string>{"count(0).", "count(N) :- N > 0, M is N - 1, count(M)."});
  int32_t before = s.engine.NumberCount();
  s.Type("?- count(20000).");
  EXPECT_NE(s.host.output.find("** yes"), std::string::npos);
  EXPECT_LE(s.engine.NumberCount(), before + 1) << "only the query's own number has an entry";
}

// Terms built on the heap of a fresh session.
struct ArithmeticHeap : testing::HeapFixture {
  Cell Evaluate(Cell c) { return EvaluateTerm(e, Put(c)); }
};

TEST_F(ArithmeticHeap, UnchangedTermsComeBackAsTheSameCell) {
  int32_t var = Put(Cell{REF, e.H + 1});
  const Cell terms[] = {
      Str("f", {Atom("a"), Str("g", {Cell{REF, var}})}),
      Elements(TUP, {Atom("a"), Atom("b")}),
      Elements(SEQ, {Atom("a"), Atom("+"), Atom("b")}),
      Elements(SEQ, {Atom("a"), Atom("mod"), Cell{REF, var}}),
      Elements(SEQ, {Atom("a"), Atom("b")}),
  };
  for (Cell t : terms) {
    int32_t top = e.H;
    EXPECT_EQ(Evaluate(t), t) << t.tag;
    EXPECT_EQ(e.H, top + 1) << "nothing but the argument was pushed for tag " << t.tag;
  }
}

TEST_F(ArithmeticHeap, ChangedCompoundIsRebuiltWithItsFunctor) {
  Cell sum = Elements(SEQ, {Num("1"), Atom("+"), Num("2")});
  Cell f = Str("f", {sum, Atom("a")});
  Cell r = Evaluate(f);
  ASSERT_EQ(r.tag, STR);
  EXPECT_NE(r, f);
  EXPECT_EQ(e.ReadHeap(r.value), e.ReadHeap(f.value));
  EXPECT_EQ(e.NumberValue(e.ReadHeap(r.value + 1).value), 3.0);
  EXPECT_EQ(e.ReadHeap(r.value + 2), Atom("a"));
}

TEST_F(ArithmeticHeap, NestedSequenceResultIsFlattened) {
  Cell inner = Elements(SEQ, {Atom("-"), Atom("a")});
  Cell outer = Elements(SEQ, {inner, Atom("mod"), Atom("c")});
  Cell r = Evaluate(outer);
  ASSERT_EQ(r.tag, SEQ);
  std::vector<Cell> cells;
  for (int32_t p = r.value; e.ReadHeap(p).tag != END; ++p) cells.push_back(e.ReadHeap(p));
  EXPECT_EQ(cells, (std::vector<Cell>{Atom("-"), Atom("a"), Atom("mod"), Atom("c")}));
}

TEST_F(ArithmeticHeap, RunTimeNumbers) {
  int32_t count = e.NumberCount();
  for (double v : {0.0, -0.0, 1.0, -1.0, 1073741823.0, -1073741824.0, 123456.0}) {
    Cell c = NumberCell(e, v);
    char text[48];
    std::snprintf(text, sizeof text, "%.*g", 10, v == 0 ? 0.0 : v);
    EXPECT_EQ(e.NumberText(c.value), text);
    EXPECT_EQ(e.NumberValue(c.value), v);
  }
  EXPECT_EQ(e.NumberCount(), count) << "integers in range are held in the cell";
  EXPECT_EQ(NumberCell(e, 0.99999999999).value, NumberCell(e, 1).value) << "rounding may make an integer";

  Cell big = NumberCell(e, 1073741824.0);
  EXPECT_EQ(e.NumberText(big.value), "1073741824");
  EXPECT_EQ(e.NumberCount(), count + 1);
  Cell third = NumberCell(e, 1.0 / 3);
  EXPECT_EQ(e.NumberText(third.value), "0.3333333333");
  EXPECT_EQ(NumberCell(e, 1.0 / 3), third) << "an equal text is found again";
  EXPECT_EQ(e.NumberCount(), count + 2);
}

}  // namespace
}  // namespace quorvel

namespace quorvel {
namespace {

// Evaluation parses terms recursively; cyclic and very deep terms must not overflow the stack.
TEST(ArithmeticDepth, CyclicAndDeepTermsAreTakenAsTheyStand) {
  const std::pair<std::string, std::string> cases[] = {
      {"?- X = f(X), X == X.", "\nX = f(recursive_occurrence_error)\n** no\n"},
      {"?- X = f(X), Y is X, Y == X.",
       "\n\nX = f(recursive_occurrence_error)\nY = f(recursive_occurrence_error)\n** no\n"},
      {"?- mk(50000, T), T = T, print(ok), nl, fail.", "ok\n\n** no\n"},
  };
  for (const auto& [query, output] : cases) {
    testing::Session s;
    s.Type(std::vector<std::string>{"mk(0, a) :- !.", "mk(N, f(T)) :- M is N - 1, mk(M, T)."});
    s.Type(query);
    EXPECT_EQ(s.host.output, output) << query;
  }
}

}  // namespace
}  // namespace quorvel

namespace quorvel {
namespace {

// A term whose subterms are shared doubles with each level when taken as a tree: it is
// refused with a message instead of exhausting memory, and the console lives on.
TEST(ArithmeticDepth, SharedSubtermsTooLargeAsATreeAreRefused) {
  testing::Session s;
  s.Type(std::vector<std::string>{"d(0, 1).", "d(N, Y + Y) :- N > 0, M is N - 1, d(M, Y)."});
  s.Type("?- d(10, X), Y is X, Y == 1024.");
  EXPECT_NE(s.host.output.find("Y = 1024"), std::string::npos) << s.host.output;
  s.host.output.clear();
  s.Type("?- d(60, X), Y is X.");
  ASSERT_EQ(s.host.runErrors.size(), 1u);
  EXPECT_EQ(s.host.runErrors[0], "-- Operator expression is too large --");
  s.host.runErrors.clear();
  s.host.output.clear();
  s.Type("?- d(3, X), Y is X.");
  EXPECT_NE(s.host.output.find("Y = 8"), std::string::npos) << s.host.output;
  EXPECT_TRUE(s.host.runErrors.empty());
}

}  // namespace
}  // namespace quorvel
