#include <gtest/gtest.h>

#include <sstream>

#include "TestHost.h"

namespace quorvel::testing {
namespace {

void Load(Session& s, const std::vector<std::string>& lines) { s.Type(lines); }

std::string Ask(Session& s, const std::string& query) {
  s.host.output.clear();
  s.Type(query);
  return s.host.output;
}

// The values X takes in the goal, in order, separated by blanks.
std::string Values(Session& s, const std::string& goal) {
  std::istringstream out(Ask(s, "?- " + goal + "."));
  std::string values;
  for (std::string line; std::getline(out, line);)
    if (line.rfind("X = ", 0) == 0) values += (values.empty() ? "" : " ") + line.substr(4);
  return values;
}

bool Yes(Session& s, const std::string& query) {
  std::string out = Ask(s, query);
  return out.find("** yes") != std::string::npos && out.find("** no") == std::string::npos;
}

const std::string No = "\n** no\n";

std::string SourceOf(Session& s, const std::string& name, int arity, int clause) {
  int32_t first = s.engine.FindPredicate(name, arity);
  return first ? s.engine.ReadTerm(s.engine.NthClause(first, clause)).source : "(none)";
}

struct DatabaseTest : ::testing::Test {
  Session s;
  void SetUp() override { Load(s, {"p(0).", "p(1).", "p(2)."}); }
};

TEST(DatabaseAssert, AddsAtTheEndOrFront) {
  Session s;
  EXPECT_TRUE(Yes(s, "?- assert(p(1)), assertz(p(2)), asserta(p(0))."));
  EXPECT_EQ(Values(s, "p(X)"), "0 1 2");
  EXPECT_EQ(SourceOf(s, "p", 1, 1), "p(0) .\r\n");
}

TEST(DatabaseAssert, ClauseWithGoalsRunsAndKeepsItsText) {
  Session s;
  Load(s, {"g(1).", "g(2)."});
  EXPECT_TRUE(Yes(s, "?- assert(h(X), g(X), g(2))."));
  EXPECT_EQ(Values(s, "h(X)"), "1 2");
  EXPECT_TRUE(Yes(s, "?- assert(c(a), g(1), g(2))."));
  EXPECT_EQ(SourceOf(s, "c", 1, 1), "c(a) :-\r\ng(1) ,\r\ng(2) .\r\n");
}

TEST(DatabaseAssert, QuotedSemicolonJoinsGoalsWithDisjunction) {
  Session s;
  Load(s, {"g(1).", "k."});
  EXPECT_TRUE(Yes(s, "?- assert(h(X), g(X), ';', k)."));
  EXPECT_EQ(Values(s, "h(X)"), "1 _1") << "g(X) gives 1, k leaves X unbound";
  EXPECT_TRUE(Yes(s, "?- assert(c(a), g(1), ';', k)."));
  EXPECT_EQ(SourceOf(s, "c", 1, 1), "c(a) :-\r\ng(1) ;\r\nk .\r\n");
  EXPECT_TRUE(Yes(s, "?- assert(b(a), g(1), '|', k)."));
  EXPECT_EQ(SourceOf(s, "b", 1, 1), "b(a) :-\r\ng(1) ;\r\nk .\r\n");
}

TEST(DatabaseAssert, QuotedArrowGivesIfThen) {
  Session s;
  Load(s, {"g(1).", "g(2).", "k."});
  EXPECT_TRUE(Yes(s, "?- assert(m(X), g(X), '->', k)."));
  EXPECT_EQ(Values(s, "m(X)"), "1") << "the condition commits to its first answer";
  EXPECT_TRUE(Yes(s, "?- assert(c(a), g(1), '->', k)."));
  EXPECT_EQ(SourceOf(s, "c", 1, 1), "c(a) :-\r\ng(1) ->\r\nk .\r\n");
}

TEST(DatabaseAssert, QuotedSemicolonInsideNotReadsAsDisjunction) {
  Session s;
  Load(s, {"g(1).", "k."});
  EXPECT_TRUE(Yes(s, "?- assert(n(a), not(g(2), ';', k), true)."));
  EXPECT_EQ(SourceOf(s, "n", 1, 1), "n(a) :-\r\nnot(g(2)  ;  k) ,\r\ntrue .\r\n");
  EXPECT_EQ(Ask(s, "?- n(a)."), No) << "k succeeds, so the negation fails";
}

TEST(DatabaseAssert, WrongArgumentKindsFailSilently) {
  Session s;
  for (const char* q : {"?- assert(3).", "?- assert(X).", "?- assert([a]).", "?- assert(p, [a]).",
                        "?- assert(p, 3).", "?- assert(p, \"text\", q).", "?- asserta(\"p\")."}) {
    EXPECT_EQ(Ask(s, q), No) << q;
  }
  EXPECT_TRUE(s.host.compileErrors.empty());
  EXPECT_EQ(s.engine.CountByName("p", 0), 0);
}

TEST(DatabaseAssert, CompileErrorEndsTheRunAndKeepsNoClause) {
  Session s;
  Load(s, {"?- assert(p, 1 + 2), assert(q).", "?- assert(r)."});
  ASSERT_EQ(s.host.compileErrors.size(), 1u);
  EXPECT_EQ(s.host.compileErrors[0].rfind("Error: parentheses are needed", 0), 0u);
  EXPECT_EQ(s.host.output, "") << "no answer is reported for the stopped run";
  EXPECT_EQ(s.engine.FindPredicate("p", 0), 0);
  EXPECT_EQ(s.engine.FindPredicate("q", 0), 0);
  EXPECT_EQ(s.engine.FindPredicate("r", 0), 0) << "the submission ends with the error";
  EXPECT_FALSE(s.engine.BuiltinCompiling);
  EXPECT_TRUE(Yes(s, "?- assert(r), r."));
}

TEST_F(DatabaseTest, AssertiPlacesTheClause) {
  struct Case {
    const char* query;
    const char* after;
  } cases[] = {
      {"?- asserti(2, p(5)).", "0 5 1 2"},  {"?- asserti(3, p(5)).", "0 1 5 2"},
      {"?- asserti(1, p(5)).", "5 0 1 2"},  {"?- asserti(-1, p(5)).", "0 1 2 5"},
      {"?- asserti(4, p(9)).", "0 1 2"},    {"?- asserti(0, p(9)).", "0 1 2"},
      {"?- asserti(1.5, p(9)).", "0 1 2"},  {"?- asserti(a, p(9)).", "0 1 2"},
  };
  for (const Case& c : cases) {
    Session t;
    Load(t, {"p(0).", "p(1).", "p(2)."});
    std::string out = Ask(t, c.query);
    EXPECT_EQ(out == No, std::string(c.after) == "0 1 2") << c.query;
    EXPECT_EQ(Values(t, "p(X)"), c.after) << c.query;
  }
  EXPECT_TRUE(Yes(s, "?- asserti(1, q(1))."));
  EXPECT_EQ(Values(s, "q(X)"), "1");
}

TEST_F(DatabaseTest, RetractRemovesTheFirstIdenticalClause) {
  Load(s, {"p(1)."});
  EXPECT_TRUE(Yes(s, "?- retract(p(1))."));
  EXPECT_EQ(Values(s, "p(X)"), "0 2 1");
  EXPECT_EQ(Ask(s, "?- retract(p(7))."), No);
  EXPECT_EQ(Values(s, "p(X)"), "0 2 1");
  EXPECT_EQ(Ask(s, "?- retract(nothing(1))."), No);
  EXPECT_EQ(s.engine.FindPredicate("nothing", 1), 0);
}

TEST(DatabaseRetract, MatchesRulesWhateverTheVariableNames) {
  Session s;
  Load(s, {"g(1).", "r(Y) :- g(Y).", "r(2)."});
  EXPECT_EQ(Ask(s, "?- retract(r(Z), g(3))."), No);
  EXPECT_TRUE(Yes(s, "?- retract(r(Z), g(Z))."));
  EXPECT_EQ(Values(s, "r(X)"), "2");
}

TEST_F(DatabaseTest, PredicateNdxFindsThePosition) {
  EXPECT_EQ(Values(s, "predicateNdx(X, p(1))"), "2");
  EXPECT_TRUE(Yes(s, "?- predicateNdx(2, p(1))."));
  EXPECT_EQ(Ask(s, "?- predicateNdx(3, p(1))."), No);
  EXPECT_EQ(Ask(s, "?- predicateNdx(a, p(1))."), No);
  EXPECT_EQ(Ask(s, "?- predicateNdx(I, p(7))."), No);
  EXPECT_EQ(Values(s, "p(X)"), "0 1 2") << "the store is left as it was";
}

TEST_F(DatabaseTest, RemovingByIndicator) {
  struct Case {
    const char* query;
    const char* after;
    bool succeeds;
  } cases[] = {
      {"?- retracta(p/1).", "1 2", true},       {"?- retractz(p/1).", "0 1", true},
      {"?- retracti(2, p/1).", "0 2", true},    {"?- retracti(-1, p/1).", "0 1", true},
      {"?- retracti(0, p/1).", "0 1 2", false}, {"?- retracti(4, p/1).", "0 1 2", false},
      {"?- retracti(1.5, p/1).", "0 1 2", false}, {"?- retractall(p/1).", "", true},
      {"?- abolish(p/1).", "", true},           {"?- retractall(p).", "0 1 2", false},
      {"?- retractall(p/1.5).", "0 1 2", false}, {"?- retractall(p/q).", "0 1 2", false},
      {"?- retractall(P/1).", "0 1 2", false},  {"?- retracta(p/2).", "0 1 2", false},
      {"?- retracta(P/1).", "0 1 2", false},    {"?- retracti(2, p - 1).", "0 1 2", false},
      {"?- N = p, retracta(N/1).", "1 2", true},
  };
  for (const Case& c : cases) {
    Session t;
    Load(t, {"p(0).", "p(1).", "p(2)."});
    EXPECT_EQ(Ask(t, c.query) != No, c.succeeds) << c.query;
    EXPECT_EQ(Values(t, "p(X)"), c.after) << c.query;
  }
}

TEST(DatabaseRemove, MissingPredicate) {
  Session s;
  EXPECT_TRUE(Yes(s, "?- retractall(none/1), abolish(none/2)."));
  EXPECT_EQ(Ask(s, "?- retracta(none/1)."), No);
  EXPECT_EQ(Ask(s, "?- retractz(none/1)."), No);
  EXPECT_EQ(Ask(s, "?- retracti(1, none/1)."), No);
}

TEST_F(DatabaseTest, PredicateNACCountsClauses) {
  Load(s, {"s(f(1)).", "lone(1)."});
  EXPECT_EQ(Values(s, "predicateNAC(p, 1, X)"), "3");
  EXPECT_EQ(Values(s, "predicateNAC(lONE, 1.7, X)"), "1") << "letter case and the fraction do not matter";
  EXPECT_EQ(Values(s, "predicateNAC(p, 2, X)"), "0");
  EXPECT_EQ(Values(s, "predicateNAC(none, 0, X)"), "0");
  EXPECT_EQ(Values(s, "predicateNAC(f, 1, X)"), "0") << "a functor symbol has no clauses";
  EXPECT_TRUE(Yes(s, "?- retract(lone(1))."));
  EXPECT_EQ(Values(s, "predicateNAC(lone, 1, X)"), "0") << "its only clause was retracted";
  EXPECT_TRUE(Yes(s, "?- predicateNAC(p, 1, 3)."));
  EXPECT_EQ(Ask(s, "?- predicateNAC(p, 1, 2)."), No);
  EXPECT_EQ(Ask(s, "?- predicateNAC(X, 1, C)."), No);
  EXPECT_EQ(Ask(s, "?- predicateNAC(p, a, C)."), No);
  EXPECT_EQ(Ask(s, "?- predicateNAC('p', 1, C)."), No) << "a quoted text is not an atom";
}

TEST(DatabaseFactstolist, CollectsFactsSkippingRules) {
  Session s;
  Load(s, {"g(1).", "color(red).", "color(X) :- g(X).", "color(blue).", "rule(X) :- g(X).",
          "pair(a, f(b, Y), Y).", "pair(X, X, c)."});
  EXPECT_EQ(Values(s, "factstolist(color/1, X)"), "[color(red), color(blue)]");
  EXPECT_EQ(Values(s, "factstolist(rule/1, X)"), "[]");
  EXPECT_EQ(Values(s, "factstolist(none/1, X)"), "[]");
  std::string pairs = Values(s, "factstolist(pair/3, X)");
  EXPECT_EQ(pairs.rfind("[pair(a, f(b, _", 0), 0u) << pairs;
  EXPECT_EQ(Values(s, "factstolist(pair/3, L), L = [_, pair(X, Y, Z)], Y = q"), "q")
      << "repeated head variables stay shared";
  EXPECT_EQ(Values(s, "factstolist(color/1, L), L = [X|T]"), "color(red)");
  EXPECT_EQ(Values(s, "factstolist(color/1, L), L = [_, color(X)]"), "blue") << "every element is a color/1 term";
  EXPECT_EQ(Ask(s, "?- factstolist(color/1, [])."), No) << "the list must be unbound";
  EXPECT_EQ(Ask(s, "?- factstolist(color, L)."), No);
  // the facts' code is back as it was
  EXPECT_EQ(Values(s, "color(X)"), "red 1 blue");
  EXPECT_EQ(Values(s, "factstolist(color/1, L), color(X)"), "red 1 blue");
  EXPECT_EQ(Values(s, "color(C), factstolist(color/1, L), L = [color(X)|_]"), "red red red")
      << "backtracking into the caller's choice points collects again";
}

TEST(DatabaseFactstolist, FollowsTheChainAfterRemovals) {
  Session s;
  Load(s, {"p(0).", "p(1).", "p(2).", "p(3).", "?- retracta(p/1), retracti(2, p/1)."});
  EXPECT_EQ(Values(s, "factstolist(p/1, X)"), "[p(1), p(3)]");
  EXPECT_TRUE(Yes(s, "?- retracta(p/1)."));
  EXPECT_EQ(Values(s, "factstolist(p/1, X)"), "[p(3)]");
  Load(s, {"p(4).", "?- asserta(p(5))."});
  EXPECT_EQ(Values(s, "factstolist(p/1, X)"), "[p(5), p(3), p(4)]");
}

TEST(DatabaseFactstolist, RunsInsideAClauseAndContinuesAfterIt) {
  Session s;
  Load(s, {"c(red).", "c(blue).", "both(L, M) :- factstolist(c/1, L), M = done."});
  EXPECT_EQ(Ask(s, "?- both(L, M)."), "\n\nL = [c(red), c(blue)]\nM = done\n** yes\n");
}

TEST(DatabaseFactstolist, CollectFactLeftInTheCodeActsAsAReturn) {
  Session s;
  Load(s, {"c(red).", "c(blue)."});
  int32_t at = s.engine.ClauseCode(s.engine.FindPredicate("c", 1));
  while (s.engine.ReadInstruction(at).op != OP_deallocate_return) ++at;
  s.engine.StoreInstruction(at, MakeInstruction(OP_collect_fact));  // as a stopped collection leaves it
  EXPECT_EQ(Values(s, "c(X)"), "red blue");
  EXPECT_EQ(s.engine.ReadInstruction(at).op, OP_deallocate_return);
}

TEST(DatabaseTraceSwitches, SetTheHostSwitches) {
  Session s;
  s.host.FTraceCount = 7;
  EXPECT_TRUE(Yes(s, "?- traceall, notrace."));
  EXPECT_FALSE(s.host.FTraceAll);
  EXPECT_FALSE(s.host.FTraceSucceeded);
  s.Type("?- traceall.");
  EXPECT_TRUE(s.host.FTraceAll);
  EXPECT_FALSE(s.host.FTraceSucceeded);
  s.Type("?- trace.");
  EXPECT_FALSE(s.host.FTraceAll);
  EXPECT_TRUE(s.host.FTraceSucceeded);
  EXPECT_EQ(s.host.FTraceCount, 7);
}

}  // namespace
}  // namespace quorvel::testing

namespace quorvel {
namespace {

TEST(DatabaseCode, ClausesAddedOnlyToBeComparedGiveTheirCodeBack) {
  testing::Session s;
  s.Type(std::vector<std::string>{"c(1).", "c(2).", "c(3)."});
  int32_t top = s.engine.GetCodeTop();
  s.Type(std::vector<std::string>{"?- retract(c(7)).", "?- predicateNdx(I, c(2)).", "?- asserti(9, c(4)).",
                                  "?- retract(c(2))."});
  EXPECT_EQ(s.engine.GetCodeTop(), top) << "failed and matching additions leave no code behind";
  s.Type("?- c(X).");
  EXPECT_NE(s.host.output.find("X = 3\n** yes\n"), std::string::npos);
  EXPECT_EQ(s.host.output.find("X = 2"), std::string::npos);
}

}  // namespace
}  // namespace quorvel
