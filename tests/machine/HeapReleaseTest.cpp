#include <gtest/gtest.h>

#include <regex>

#include "TestHost.h"

namespace quorvel {
namespace {

using testing::Session;

const std::vector<std::string> Program = {
    "build(0, []) :- !.",
    "build(N, [N|T]) :- M is N - 1, build(M, T).",
    "churn(0, L, L) :- !.",
    "churn(N, L, R) :- build(20, G), G = [_|_], M is N - 1, churn(M, L, R).",
    "sum([], 0).",
    "sum([X|T], S) :- sum(T, S0), S is S0 + X.",
    "pair(X, Y, Z) :- (X = 1 ; X = 2), churn(300, f(Y, [a, b]), Z), X > 1.",
    "color(red).", "color(f(X, X, [g(Y)])).", "color(blue).",
};

// Released pages must hold nothing reachable: the answers, the variables' printed
// addresses and the alternatives left behind are those of a run that keeps every page.
TEST(HeapRelease, RunsAnswerAsWithEveryPageKept) {
  const std::vector<std::string> queries = {
      "?- build(50, L), churn(2000, L, R), sum(R, S), R = [F|_].",
      "?- (X = 1 ; X = 2), build(30, L), churn(500, L, R), sum(R, S), X = 2.",
      "?- churn(400, [], _), Z = f(Y, W), W = [Y|V].",
      "?- pair(X, Y, Z).",
  };
  for (const auto& q : queries) {
    Session keep, release;
    release.engine.HeapReleaseStep = 64;
    release.engine.HeapCompactAt = INT32_MAX;  // pages go back, cells never move
    for (Session* s : {&keep, &release}) {
      s->Type(Program);
      ASSERT_TRUE(s->host.compileErrors.empty()) << s->host.compileErrors[0];
      s->Type(q);
    }
    EXPECT_EQ(release.host.output, keep.host.output) << q;
    EXPECT_NE(keep.host.output.find("** yes"), std::string::npos) << q;
  }
}

// Sliding the live cells down changes the printed names of variables, and nothing else: the
// answers, the alternatives left behind, the undoing of bindings on backtracking and the order
// of the variables (older ones keep the lower names) are those of a run that never slides.
TEST(HeapRelease, SlidingChangesOnlyTheNamesOfVariables) {
  const std::vector<std::string> queries = {
      "?- build(50, L), churn(2000, L, R), sum(R, S), R = [F|_].",
      "?- (X = 1 ; X = 2), build(30, L), churn(500, L, R), sum(R, S), X = 2.",
      "?- churn(400, [], _), Z = f(Y, W), W = [Y|V].",
      "?- pair(X, Y, Z).",
      "?- build(20, L), (churn(300, L, R), fail ; churn(300, L, R)), sum(R, S).",
      "?- churn(50, [], _), A = f(X), (X = 1 ; X = 2), build(30, L), churn(500, L, R), sum(R, S), X = 2.",
      "?- churn(50, [], _), A = g(P, Q), (churn(300, [], _) -> Y = 2 ; Y = 3), B = h(T), print(A), print(B), nl.",
      "?- A = f(X), ((churn(300, [X], R0), R0 = []) -> fail ; true), churn(300, [X], R), R = [Y], Y == X.",
      "?- churn(50, [], _), factstolist(color/1, L), churn(300, L, R), R = [_, color(f(P, Q, _))|_], P == Q.",
  };
  auto names = [](std::string text) {
    static const std::regex variable("_[0-9]+");
    return std::regex_replace(text, variable, "_N");
  };
  for (const auto& q : queries) {
    Session keep, slide;
    slide.engine.HeapReleaseStep = 64;
    slide.engine.HeapCompactAt = 64;
    for (Session* s : {&keep, &slide}) {
      s->Type(Program);
      ASSERT_TRUE(s->host.compileErrors.empty()) << s->host.compileErrors[0];
      s->Type(q);
    }
    EXPECT_EQ(names(slide.host.output), names(keep.host.output)) << q;
    EXPECT_NE(keep.host.output.find("** yes"), std::string::npos) << q;
    EXPECT_GT(slide.engine.HeapCompactions, 0) << q;
    std::smatch m;
    if (q.find("print") != std::string::npos) {
      // g(_P, _Q) then h(_T): made in that order, named in that order
      static const std::regex printed("g\\(_([0-9]+), _([0-9]+)\\)h\\(_([0-9]+)\\)");
      ASSERT_TRUE(std::regex_search(slide.host.output, m, printed)) << slide.host.output;
      EXPECT_LT(std::stol(m[1]), std::stol(m[2]));
      EXPECT_LT(std::stol(m[2]), std::stol(m[3]));
    }
  }
}

}  // namespace
}  // namespace quorvel
