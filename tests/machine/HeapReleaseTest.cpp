#include <gtest/gtest.h>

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
    for (Session* s : {&keep, &release}) {
      s->Type(Program);
      ASSERT_TRUE(s->host.compileErrors.empty()) << s->host.compileErrors[0];
      s->Type(q);
    }
    EXPECT_EQ(release.host.output, keep.host.output) << q;
    EXPECT_NE(keep.host.output.find("** yes"), std::string::npos) << q;
  }
}

}  // namespace
}  // namespace quorvel
