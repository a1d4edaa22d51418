// catch/3 and throw/1: the ball reaches the innermost catcher that unifies with it, with the
// bindings, choice points and marks made since the catch undone. call/N of lambdas.
#include <gtest/gtest.h>

#include "TestHost.h"

namespace quorvel {
namespace {

using testing::Answers;
using testing::Session;

TEST(Catch, TheBallReachesItsCatcher) {
  // first_over backtracks inside the protected goal before it throws: for N = 1, 1 > 1 fails,
  // member then gives 2, and found(2) is caught, so W = 2. In twice nothing is thrown and member's
  // choice point survives the exit from catch, hence two answers.
  const std::vector<std::string> program = {
      "thrower(A) :- ( integer(A) -> true ; throw(not_integer(A)) ).",
      "first_over(N, W) :- catch((member(X, [1, 2, 3]), X > N, throw(found(X))), found(W), true).",
      "twice :- catch(member(X, [1, 2]), _, true), print(X), nl.",
  };
  struct Case {
    std::string input, output;
  };
  // The ball keeps its value when bindings are undone. In the b(Y) case Y is unbound again, yet Z
  // = 2 because the ball was made while Y was 2; X = 1 stays because it precedes the catch.
  const Case cases[] = {
      {"?- catch(throw(x), E, true).", "E = x | ** yes"},
      {"?- catch(thrower(q), not_integer(V), true).", "V = q | ** yes"},
      {"?- catch(thrower(3), _, fail).", "_1 = _3 | ** yes"},
      {"?- catch(catch(throw(inner), outer, fail), B, true).", "B = inner | ** yes"},
      {"?- first_over(1, W).", "W = 2 | ** yes"},
      {"?- X = 1, catch((Y = 2, throw(b(Y))), b(Z), true).", "X = 1 | Y = _8 | Z = 2 | ** yes"},
      {"?- catch(( \\+ throw(n) ), E, true).", "E = n | ** yes"},
      {"?- catch(( throw(t) -> fail ; fail ), E, true).", "E = t | ** yes"},
      {"?- findall(X, catch((member(X, [1, 2]), throw(s(X))), s(Y), X = c(Y)), L).", "X = _9 | Y = _20 | L = [c(1)] | ** yes"},
      {"?- twice.", "1 | ** yes | 2 | ** yes"},
      {"?- catch(fail, _, true).", "** no"},
  };
  for (const Case& c : cases) {
    Session s;
    s.Type(program);
    EXPECT_EQ(Answers(s, c.input), c.output) << c.input;
  }
}

TEST(Catch, ABallWithNoCatcherEndsTheQuery) {
  Session s;
  s.Type({"p :- catch(q, mine, true).", "q :- throw(theirs)."});
  Answers(s, "?- p.");
  ASSERT_EQ(s.host.runErrors.size(), 1u);
  EXPECT_EQ(s.host.runErrors[0], "-- Uncaught exception: theirs --");
  // a catch left behind catches nothing thrown after it
  Session t;
  // The catcher is an unbound variable, which unifies with any ball, so a catch still active after
  // its goal had exited would swallow this one and leave no run error.
  Answers(t, "?- catch(true, _, true), throw(after).");
  ASSERT_EQ(t.host.runErrors.size(), 1u);
  EXPECT_EQ(t.host.runErrors[0], "-- Uncaught exception: after --");
}

TEST(Lambda, ACopyOfTheLambdaTakesTheArguments) {
  struct Case {
    std::string input, output;
  };
  // X stays unbound because the lambda is copied, while N is already 3 when the copy is made. The
  // foldl accumulator runs 0, 1, 3, 6. F/ shares Z with the caller, so Z = 1 remains. An argument
  // beyond the parameters goes to the body: [X]>>member(X) ends up as member(a, [b, a]).
  const Case cases[] = {
      {"?- maplist([X]>>(Y is X * X, print(Y)), [1, 2, 3]).", "149 | X = _5 | Y = _2 | ** yes"},
      {"?- foldl([I, A0, A]>>(A is A0 + I), [1, 2, 3], 0, S).", "I = _9 | A0 = _6 | A = _3 | S = 6 | ** yes"},
      {"?- N = 3, maplist([X, Y]>>(Y is X * N), [1, 2], L).", "N = 3 | X = _12 | Y = _9 | L = [3, 6] | ** yes"},
      {"?- maplist([X]>>member(X), [a], [[b, a]]).", "X = _10 | ** yes"},
      {"?- include([X]>>(X > 1), [1, 2, 3], L).", "X = _3 | L = [2, 3] | ** yes"},
      {"?- F = f(Z), maplist(F/[X]>>(X = Z), [1]), print(F).", "f(1) | F = f(1) | Z = 1 | X = _11 | ** yes"},
      {"?- call([X, Y]>>true, 1).", "** no"},
  };
  for (const Case& c : cases) {
    Session s;
    EXPECT_EQ(Answers(s, c.input), c.output) << c.input;
  }
}

}  // namespace
}  // namespace quorvel
