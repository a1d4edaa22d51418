#include <gtest/gtest.h>

#include "TestHost.h"

namespace quorvel::testing {
namespace {

TEST(DatabaseScratch, Show) {
  Session s;
  s.Type({"g(1).", "k.", "h2(X) :- g(X) ; k.", "?- h2(Y).", "?- assert(h(X), g(X), ';', k), h(Y).", "?- assert(m(X), g(X), '->', k), m(Y).", "?- assert(n(X), not(g(X))), n(2).", "?- assert(w(X), Y is X + 1, Y > 2, fail, ! , true), w(2).", "p(1).", "?- assert(p(2)), p(X).", "?- asserta(p(0)), p(X).", "?- asserti(2, p(5)), p(X).",
          "?- retract(p(1)).", "?- p(X).", "?- predicateNdx(I, p(5)).", "?- predicateNAC(p, 1, C).",
          "?- predicateNAC(q, 1, C).", "?- factstolist(p/1, L).", "?- assert(h(X), g(X), ';', k).",
          "g(1).", "k.", "?- h(Y)."});
  std::cout << s.host.output << "\n---\n";
  for (auto& e : s.host.compileErrors) std::cout << "CE " << e << "\n";
  for (auto& e : s.host.runErrors) std::cout << "RE " << e << "\n";
}

}  // namespace
}  // namespace quorvel::testing
