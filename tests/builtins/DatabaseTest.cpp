#include <gtest/gtest.h>

#include "TestHost.h"

namespace quorvel::testing {
namespace {

TEST(DatabaseScratch, Show) {
  Session s;
  s.Type({"p(1).", "?- assert(p(2)), p(X).", "?- asserta(p(0)), p(X).", "?- asserti(2, p(5)), p(X).",
          "?- retract(p(1)).", "?- p(X).", "?- predicateNdx(I, p(5)).", "?- predicateNAC(p, 1, C).",
          "?- predicateNAC(q, 1, C).", "?- factstolist(p/1, L).", "?- assert(h(X), g(X), ';', k).",
          "g(1).", "k.", "?- h(Y)."});
  std::cout << s.host.output << "\n---\n";
  for (auto& e : s.host.compileErrors) std::cout << "CE " << e << "\n";
  for (auto& e : s.host.runErrors) std::cout << "RE " << e << "\n";
}

}  // namespace
}  // namespace quorvel::testing
