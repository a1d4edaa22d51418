// Standard mode reads if-then-else as standard Prolog's precedence has it: a condition of
// several goals, and an if-then in a later branch; native mode keeps its errors for them.
#include <gtest/gtest.h>

#include "TestHost.h"

namespace quorvel {
namespace {

using testing::Answers;
using testing::Session;

TEST(StandardPrecedence, ConditionsOfSeveralGoalsAndChainedIfThenElse) {
  // In over/1 the condition backtracks into member until Y > X holds, then commits: over(1) prints
  // 2, over(5) prints none. In either/1 the arrow binds tighter than ";", so X = 1 is a branch of
  // its own and both values are answers.
  const std::vector<std::string> program = {
      "in(X) :- ( X > 1, X < 5 -> print(in) ; print(out) ).",
      "sign(X, K) :- ( X < 0 -> K = neg ; X =:= 0 -> K = zero ; K = pos ).",
      "over(X) :- ( member(Y, [1, 2, 3]), Y > X -> print(Y) ; print(none) ).",
      "either(X) :- ( X = 1 ; X = 2 -> true ; true ).",
  };
  struct Case {
    std::string input, output;
  };
  const Case cases[] = {
      {"?- in(3), in(7).", "inout | ** yes"},
      {"?- sign(-2, A), sign(0, B), sign(4, C).", "A = neg | B = zero | C = pos | ** yes"},
      {"?- over(1), over(5).", "2none | ** yes"},
      {"?- either(X).", "X = 1 | ** yes | X = 2 | ** yes"},
  };
  for (const Case& c : cases) {
    Session s;
    // Set before the program is typed, because the clauses are compiled as they come in.
    s.coding.StandardMode = true;
    s.Type(program);
    EXPECT_TRUE(s.host.compileErrors.empty()) << s.host.compileErrors[0];
    EXPECT_EQ(Answers(s, c.input), c.output) << c.input;
  }
  Session native;
  native.Type(program[0]);
  EXPECT_EQ(native.LastError(), "Error: syntax error of \"->\"");
}

TEST(StandardPrecedence, AComparisonInsideAnArgumentIsTheArguments) {
  // "i < 5" must stay a term, the first argument of while, and not split the clause as a goal
  // would.
  const std::string clause = "w(P) :- P = [while(i < 5, [x]), f(a = b)].";
  Session s;
  s.coding.StandardMode = true;
  s.Type(clause);
  EXPECT_TRUE(s.host.compileErrors.empty()) << s.LastError();
  EXPECT_EQ(Answers(s, "?- w(P)."), "P = [while(i < 5,[x]),f(a = b)] | ** yes");
  Session native;
  native.Type(clause);
  EXPECT_EQ(native.LastError(), "Error: not a Prolog clause");
}

TEST(StandardPrecedence, RetractallTakesAHeadInStandardMode) {
  Session s;
  s.coding.StandardMode = true;
  s.Type({"p(1).", "p(2).", "p(3).", "q(1)."});
  EXPECT_NE(Answers(s, "?- retractall(p(2)), findall(X, p(X), L).").find("L = [1,3] | ** yes"), std::string::npos);
  // The name/arity form is accepted as well, and a predicate without clauses does not make
  // retractall fail. Both \+ goals hold only if p and q are empty.
  std::string all = Answers(s, "?- retractall(p(_)), retractall(q/1), retractall(none(_)), \\+ p(_), \\+ q(_).");
  EXPECT_EQ(all.substr(all.size() - 6), "** yes") << all;
}

}  // namespace
}  // namespace quorvel
