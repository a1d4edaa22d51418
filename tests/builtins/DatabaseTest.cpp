/*
 * Checks the built-ins that change or inspect the clause store: adding, removing, counting and
 * listing clauses, the trace switches, and calls that pick clauses by their first argument.
 * Queries are typed into a session, and small helpers reduce the output to the values of X, a yes
 * or no, or the stored source text. Later tests change tables while queries run over them, then
 * compare indexed calls with the clause-by-clause walk, which tracing forces. Several tests also
 * read clause numbers, links and the code top from the engine, since wrong bookkeeping need not
 * show in the answers.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <sstream>

#include "TestHost.h"

namespace quorvel::testing {
namespace {

void Load(Session& s, const std::vector<std::string>& lines) { s.Type(lines); }

// Clearing first makes the result the output of this query alone, which the exact comparisons with
// No depend on.
std::string Ask(Session& s, const std::string& query) {
  s.host.output.clear();
  s.Type(query);
  return s.host.output;
}

// The values X takes in the goal, in order, separated by blanks.
std::string Values(Session& s, const std::string& goal) {
  // Only lines starting with "X = " count, so the goal must name its variable X; bindings of other
  // variables and trace lines are dropped. p(X) over three facts gives "0 1 2", and a failing goal
  // gives an empty string.
  std::istringstream out(Ask(s, "?- " + goal + "."));
  std::string values;
  for (std::string line; std::getline(out, line);)
    if (line.rfind("X = ", 0) == 0) values += (values.empty() ? "" : " ") + line.substr(4);
  return values;
}

// Asking for both conditions rejects output in which some verdict is "** no" even though another
// one is "** yes".
bool Yes(Session& s, const std::string& query) {
  std::string out = Ask(s, query);
  return out.find("** yes") != std::string::npos && out.find("** no") == std::string::npos;
}

// This is the whole output of a failing query, so comparing with it also shows that nothing else
// was printed.
const std::string No = "\n** no\n";

std::string SourceOf(Session& s, const std::string& name, int arity, int clause) {
  // A result of 0 means there is no such predicate, and it must not be passed on as a clause.
  // Clause positions count from 1.
  int32_t first = s.engine.FindPredicate(name, arity);
  return first ? s.engine.ReadTerm(s.engine.NthClause(first, clause)).source : "(none)";
}

// With these facts position k holds p(k - 1), which the position tests below rely on.
struct DatabaseTest : ::testing::Test {
  Session s;
  void SetUp() override { Load(s, {"p(0).", "p(1).", "p(2)."}); }
};

TEST(DatabaseAssert, AddsAtTheEndOrFront) {
  Session s;
  EXPECT_TRUE(Yes(s, "?- assert(p(1)), assertz(p(2)), asserta(p(0))."));
  EXPECT_EQ(Values(s, "p(X)"), "0 1 2");
  // The text is produced from the stored clause in a fixed layout, with a blank before the full
  // stop and "\r\n" line ends, and not kept as it was typed.
  EXPECT_EQ(SourceOf(s, "p", 1, 1), "p(0) .\r\n");
}

TEST(DatabaseAssert, ClauseWithGoalsRunsAndKeepsItsText) {
  Session s;
  Load(s, {"g(1).", "g(2)."});
  // The first argument is the head and the others are the goals, joined as with commas. X is
  // shared between them, so h(X) follows g(X); g(2) merely has to hold.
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
  // '|' is only another way to write the disjunction: the stored text has ";" in both cases.
  EXPECT_TRUE(Yes(s, "?- assert(b(a), g(1), '|', k)."));
  EXPECT_EQ(SourceOf(s, "b", 1, 1), "b(a) :-\r\ng(1) ;\r\nk .\r\n");
}

TEST(DatabaseAssert, QuotedArrowGivesIfThen) {
  Session s;
  // g has two facts on purpose: with a comma in place of the arrow m(X) would give 1 and 2.
  Load(s, {"g(1).", "g(2).", "k."});
  EXPECT_TRUE(Yes(s, "?- assert(m(X), g(X), '->', k)."));
  EXPECT_EQ(Values(s, "m(X)"), "1") << "the condition commits to its first answer";
  EXPECT_TRUE(Yes(s, "?- assert(c(a), g(1), '->', k)."));
  EXPECT_EQ(SourceOf(s, "c", 1, 1), "c(a) :-\r\ng(1) ->\r\nk .\r\n");
}

TEST(DatabaseAssert, QuotedSemicolonInsideNotReadsAsDisjunction) {
  Session s;
  Load(s, {"g(1).", "k."});
  // g(2) fails and k holds, so the two readings give different results: as a disjunction the inner
  // goal succeeds and n(a) fails, as a conjunction it would fail and n(a) would succeed.
  EXPECT_TRUE(Yes(s, "?- assert(n(a), not(g(2), ';', k), true)."));
  EXPECT_EQ(SourceOf(s, "n", 1, 1), "n(a) :-\r\nnot(g(2)  ;  k) ,\r\ntrue .\r\n");
  EXPECT_EQ(Ask(s, "?- n(a)."), No) << "k succeeds, so the negation fails";
}

// A head must be an atom or a compound term other than a list, and goals have the same
// restriction. Such arguments are turned down before compiling, so the query answers no and the
// host sees no compile error.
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
  // Both queries go in as one submission. The error in the first must stop its own remaining goal,
  // assert(q), and also the second query, which is why neither q nor r exists afterwards.
  Load(s, {"?- assert(p, 1 + 2), assert(q).", "?- assert(r)."});
  ASSERT_EQ(s.host.compileErrors.size(), 1u);
  EXPECT_EQ(s.host.compileErrors[0].rfind("Error: parentheses are needed", 0), 0u);
  EXPECT_EQ(s.host.output, "") << "no answer is reported for the stopped run";
  EXPECT_EQ(s.engine.FindPredicate("p", 0), 0);
  EXPECT_EQ(s.engine.FindPredicate("q", 0), 0);
  EXPECT_EQ(s.engine.FindPredicate("r", 0), 0) << "the submission ends with the error";
  // A flag left set by the aborted compilation would affect later work; the assert of r after it
  // shows that the engine is usable again.
  EXPECT_FALSE(s.engine.BuiltinCompiling);
  EXPECT_TRUE(Yes(s, "?- assert(r), r."));
}

TEST(DatabaseAssert, CyclicTermsAreRefusedNotStoredAsAnotherTerm) {
  // X = f(X) succeeds and makes a term that contains itself, so storing it can never finish. The
  // cycle is tried in the head, in a list, in a body goal and in retract, which also has to put
  // its argument into clause form.
  for (const char* goal : {"X = f(X), assert(p(X))", "X = [a|X], asserta(p(X))", "X = f(X), assert(p(1), q(X))",
                           "X = g(X), retract(p(X))"}) {
    Session s;
    Load(s, {"?- " + std::string(goal) + "."});
    EXPECT_EQ(s.host.runErrors, std::vector<std::string>{"-- Runtime Error : a cyclic term cannot be stored as a clause --"})
        << goal;
    EXPECT_EQ(s.engine.FindPredicate("p", 1), 0) << goal;
    EXPECT_FALSE(s.engine.BuiltinCompiling);
    // The store must still take an ordinary clause of the same predicate after the error.
    EXPECT_TRUE(Yes(s, "?- assert(p(1)), p(1).")) << goal;
  }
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
    // An unchanged list marks the cases that must fail, so the table needs no separate column for
    // it.
    EXPECT_EQ(out == No, std::string(c.after) == "0 1 2") << c.query;
    EXPECT_EQ(Values(t, "p(X)"), c.after) << c.query;
  }
  // For a predicate that does not exist yet, position 1 is valid and creates it.
  EXPECT_TRUE(Yes(s, "?- asserti(1, q(1))."));
  EXPECT_EQ(Values(s, "q(X)"), "1");
}

TEST_F(DatabaseTest, RetractRemovesTheFirstIdenticalClause) {
  // The store now holds 0 1 2 1. Removing the first p(1) leaves 0 2 1; taking the last one instead
  // would leave 0 1 2.
  Load(s, {"p(1)."});
  EXPECT_TRUE(Yes(s, "?- retract(p(1))."));
  EXPECT_EQ(Values(s, "p(X)"), "0 2 1");
  EXPECT_EQ(Ask(s, "?- retract(p(7))."), No);
  EXPECT_EQ(Values(s, "p(X)"), "0 2 1");
  EXPECT_EQ(Ask(s, "?- retract(nothing(1))."), No);
  // Looking for a clause of an unknown predicate must not leave an entry for that predicate
  // behind.
  EXPECT_EQ(s.engine.FindPredicate("nothing", 1), 0);
}

TEST(DatabaseRetract, MatchesRulesWhateverTheVariableNames) {
  Session s;
  Load(s, {"g(1).", "r(Y) :- g(Y).", "r(2)."});
  // retract compares whole clauses and does not unify: r(Z), g(3) could be made equal to the rule
  // by binding Y, yet it does not match. r(Z), g(Z) does, because variables are matched by where
  // they occur and not by name.
  EXPECT_EQ(Ask(s, "?- retract(r(Z), g(3))."), No);
  EXPECT_TRUE(Yes(s, "?- retract(r(Z), g(Z))."));
  EXPECT_EQ(Values(s, "r(X)"), "2");
}

TEST_F(DatabaseTest, PredicateNdxFindsThePosition) {
  // p(1) is the second fact, so its position is 2. With the position already given the goal is a
  // test, and an atom there just fails.
  EXPECT_EQ(Values(s, "predicateNdx(X, p(1))"), "2");
  EXPECT_TRUE(Yes(s, "?- predicateNdx(2, p(1))."));
  EXPECT_EQ(Ask(s, "?- predicateNdx(3, p(1))."), No);
  EXPECT_EQ(Ask(s, "?- predicateNdx(a, p(1))."), No);
  EXPECT_EQ(Ask(s, "?- predicateNdx(I, p(7))."), No);
  EXPECT_EQ(Values(s, "p(X)"), "0 1 2") << "the store is left as it was";
}

// The argument must be name/arity with an atom and a whole number once variables are looked up, so
// N = p makes N/1 valid while an unbound P/1 fails. Position -1 is the last clause, and 0 and 4
// lie outside the three. A failing call must leave the list untouched, hence the check of the
// facts in each case.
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
  // Removing everything succeeds when there is nothing to remove, whereas the calls that remove
  // one particular clause fail.
  EXPECT_TRUE(Yes(s, "?- retractall(none/1), abolish(none/2)."));
  EXPECT_EQ(Ask(s, "?- retracta(none/1)."), No);
  EXPECT_EQ(Ask(s, "?- retractz(none/1)."), No);
  EXPECT_EQ(Ask(s, "?- retracti(1, none/1)."), No);
}

TEST_F(DatabaseTest, PredicateNACCountsClauses) {
  // s(f(1)) brings the symbol f/1 into the store without giving it clauses, so a lookup by name
  // and arity finds it and must still count 0.
  Load(s, {"s(f(1)).", "lone(1)."});
  // Missing predicates count 0 and do not fail; only an unusable name or arity makes the goal
  // fail. The arity loses its fraction, so 1.7 means 1.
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
  // Y = q binds the second argument of pair(X, X, c), and X shows q as well, so the collected fact
  // keeps one variable in both places and not two separate ones.
  EXPECT_EQ(Values(s, "factstolist(pair/3, L), L = [_, pair(X, Y, Z)], Y = q"), "q")
      << "repeated head variables stay shared";
  EXPECT_EQ(Values(s, "factstolist(color/1, L), L = [X|T]"), "color(red)");
  EXPECT_EQ(Values(s, "factstolist(color/1, L), L = [_, color(X)]"), "blue") << "every element is a color/1 term";
  EXPECT_EQ(Ask(s, "?- factstolist(color/1, [])."), No) << "the list must be unbound";
  EXPECT_EQ(Ask(s, "?- factstolist(color, L)."), No);
  // the facts' code is back as it was
  EXPECT_EQ(Values(s, "color(X)"), "red 1 blue");
  EXPECT_EQ(Values(s, "factstolist(color/1, L), color(X)"), "red 1 blue");
  // color(C) has three answers, and the list is collected anew for each of them, giving red three
  // times.
  EXPECT_EQ(Values(s, "color(C), factstolist(color/1, L), L = [color(X)|_]"), "red red red")
      << "backtracking into the caller's choice points collects again";
}

TEST(DatabaseFactstolist, FollowsTheChainAfterRemovals) {
  Session s;
  // retracta removes p(0), and position 2 of the remaining 1 2 3 is p(2), so 1 and 3 are left. The
  // list must follow the links between clauses, as clauses next to each other in load order are no
  // longer neighbours in the chain.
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
  // M = done is bound only if execution goes on in the clause after the list is built.
  EXPECT_EQ(Ask(s, "?- both(L, M)."), "\n\nL = [c(red), c(blue)]\nM = done\n** yes\n");
}

TEST(DatabaseFactstolist, CollectFactLeftInTheCodeActsAsAReturn) {
  Session s;
  Load(s, {"c(red).", "c(blue)."});
  // The walk starts at the code of the first fact, c(red), and stops at the instruction that
  // returns from it.
  int32_t at = s.engine.ClauseCode(s.engine.FindPredicate("c", 1));
  while (s.engine.ReadInstruction(at).op != OP_deallocate_return) ++at;
  s.engine.StoreInstruction(at, MakeInstruction(OP_collect_fact));  // as a stopped collection leaves it
  // Both facts must still be answered, and the check after it shows that running the clause put
  // the usual return instruction back.
  EXPECT_EQ(Values(s, "c(X)"), "red blue");
  EXPECT_EQ(s.engine.ReadInstruction(at).op, OP_deallocate_return);
}

TEST(DatabaseTraceSwitches, SetTheHostSwitches) {
  Session s;
  // An arbitrary value set beforehand, to show that none of the switch built-ins resets the count.
  s.host.FTraceCount = 7;
  EXPECT_TRUE(Yes(s, "?- traceall, notrace."));
  EXPECT_FALSE(s.host.FTraceAll);
  EXPECT_FALSE(s.host.FTraceSucceeded);
  s.Type("?- traceall.");
  EXPECT_TRUE(s.host.FTraceAll);
  EXPECT_FALSE(s.host.FTraceSucceeded);
  // trace and traceall replace each other: each sets its own switch and clears the other one,
  // while notrace clears both.
  s.Type("?- trace.");
  EXPECT_FALSE(s.host.FTraceAll);
  EXPECT_TRUE(s.host.FTraceSucceeded);
  EXPECT_EQ(s.host.FTraceCount, 7);
}


TEST(DatabaseRetract, IterationThatRetractsAnswersEachClauseOnce) {
  struct Case {
    // The goal retracts the clause it is standing on. Moving on from there must neither skip the
    // following clause nor answer one twice, so the printed numbers have to be exactly the ones
    // listed.
    int clauses;
    std::string goal;
    std::string printed;
  } cases[] = {
      {2, "q(X), print(X), nl, retract(q(X)), fail", "1\n2\n"},
      {4, "q(X), print(X), nl, retract(q(X)), fail", "1\n2\n3\n4\n"},
      {5, "q(X), retract(q(X)), print(X), nl, fail", "1\n2\n3\n4\n5\n"},
      {4, "q(X), print(X), nl, X > 2, retract(q(X)), fail", "1\n2\n3\n4\n"},
      {40, "q(X), X > 37, print(X), nl, retract(q(X)), fail", "38\n39\n40\n"},
  };
  for (const Case& c : cases) {
    // Without tracing clauses are selected by index, with tracing they are walked one by one; both
    // ways have to survive the removal.
    for (bool trace : {false, true}) {
      Session s;
      std::string asserts = "?- assert(q(1))";
      std::vector<std::string> facts;
      for (int i = 2; i <= c.clauses; ++i) asserts += ", assert(q(" + std::to_string(i) + "))";
      for (int i = 1; i <= c.clauses; ++i) facts.push_back("q(" + std::to_string(i) + ").");
      // Small tables are built by asserts inside one query, larger ones are loaded as facts; forty
      // asserts would not fit on one input line.
      if (c.clauses < 10) s.Type(asserts + ".");
      else s.Type(facts);
      s.host.FTraceAll = trace;
      std::string out = Ask(s, "?- " + c.goal + ".");
      s.host.FTraceAll = false;
      std::string printed;
      // The printed numbers start with a digit, so trace messages and verdicts are filtered out
      // and both runs can share one expected text.
      std::istringstream lines(out);
      for (std::string line; std::getline(lines, line);)
        if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) printed += line + "\n";
      EXPECT_EQ(printed, c.printed) << c.goal << (trace ? " traced" : "");
    }
  }
}

TEST(DatabaseRetract, IterationOverABoundFirstArgument) {
  Session s;
  std::vector<std::string> facts;
  // Every third fact has b as its first argument: 3, 6 and so on up to 30 go to b, the rest to a.
  for (int i = 1; i <= 30; ++i) facts.push_back(std::string("r(") + (i % 3 ? "a" : "b") + ", " + std::to_string(i) + ").");
  s.Type(facts);
  EXPECT_EQ(Values(s, "r(b, X), retract(r(b, X))"), "3 6 9 12 15 18 21 24 27 30");
  EXPECT_EQ(Ask(s, "?- r(b, X)."), No);
  // 27 and 30 were facts of b, so 26, 28 and 29 show that removing all of b left the facts of a
  // alone.
  EXPECT_EQ(Values(s, "r(a, X), X > 25"), "26 28 29");
}

// Large tables keep every clause and their positions: clause numbers are not cut to 16 bits.
TEST(DatabaseLarge, SixtyFiveThousandClausesAndMore) {
  Session s;
  std::vector<std::string> facts;
  // 65540 is past 65536; a number cut to 16 bits would come out as 65540 - 65536 = 4.
  for (int i = 1; i <= 65540; ++i) facts.push_back("f(" + std::to_string(i) + ").");
  s.Type(facts);
  EXPECT_TRUE(Yes(s, "?- predicateNAC(f, 1, 65540)."));
  for (const char* goal : {"?- f(65536).", "?- f(65537).", "?- f(65540).", "?- f(1)."})
    EXPECT_TRUE(Yes(s, goal)) << goal;
  int32_t first = s.engine.FindPredicate("f", 1);
  EXPECT_EQ(s.engine.ReadTerm(s.engine.LastClause(first)).clause, 65540);
  int32_t largest = 0;
  EXPECT_EQ(s.engine.LargestClauseCount(&largest), 65540);
  EXPECT_EQ(largest, first);

  s.Type("g(0) :- !.");
  // g counts down, so h(70000) is the first clause and h(1) the last. The cut in g(0) keeps the
  // recursion from running on below zero. h(4464) is asked for because 70000 - 65536 = 4464.
  s.Type("g(N) :- assert(h(N)), M is N - 1, g(M).");
  EXPECT_TRUE(Yes(s, "?- g(70000)."));
  EXPECT_TRUE(Yes(s, "?- predicateNAC(h, 1, 70000), h(1), h(70000), h(4464)."));
  // Two clauses go and one comes, at the front: 70000 - 2 + 1 = 69999. The following checks read
  // the numbers at both ends of the chain, which has to be renumbered after these changes.
  EXPECT_TRUE(Yes(s, "?- retract(h(70000)), retract(h(2)), asserta(h(0)), predicateNAC(h, 1, 69999)."));
  first = s.engine.FindPredicate("h", 1);
  EXPECT_EQ(s.engine.ReadTerm(s.engine.LastClause(first)).clause, 69999);
  EXPECT_EQ(s.engine.ReadTerm(s.engine.ReadTerm(first).next).clause, 2) << "numbers are exact after the query";
}

// Moves and removals inside a query renumber by the time anyone reads the numbers.
TEST_F(DatabaseTest, ClauseNumbersAfterChangesInAQuery) {
  s.host.FTraceAll = true;
  // The chain goes from 0 1 2 to 9 0 1 2 and then to 9 0 2, so p(2) is clause 3 when the trace
  // reports it. Before the changes it was also third, but with a different clause as its
  // neighbour.
  std::string out = Ask(s, "?- asserta(p(9)), retract(p(1)), p(2).");
  s.host.FTraceAll = false;
  EXPECT_NE(out.find("Starting clause 3 of p/1"), std::string::npos) << out;
  int32_t r = s.engine.FindPredicate("p", 1);
  // The loop follows the next links; after three clauses the link must be 0, which ends the chain.
  for (int k = 1; k <= 3; ++k, r = s.engine.ReadTerm(r).next) EXPECT_EQ(s.engine.ReadTerm(r).clause, k);
  EXPECT_EQ(r, 0);
}

// Each goal's answers with clause selection, as the clause-by-clause walk (which is what runs
// while tracing) gives them.
void ExpectSameAsWalked(Session& s, const std::vector<std::string>& goals, const std::string& when = "") {
  for (const std::string& g : goals) {
    // Each goal runs twice on the same store, so it must not change the store, or the second run
    // would see another table.
    std::string fast = Values(s, g);
    s.host.FTraceAll = true;
    std::string walked = Values(s, g);
    s.host.FTraceAll = false;
    EXPECT_EQ(fast, walked) << g << " " << when;
  }
}

// Selection by the first argument gives the answers the clause-by-clause walk gives,
// also after the table changes.
TEST(DatabaseIndex, SameAnswersAsWalkingTheClauses) {
  Session s;
  std::vector<std::string> facts;
  const char* firsts[] = {"a", "b", "1", "1.0", "2", "f(x)", "f(y)", "g(x, y)", "[]", "[x]", "\"t\"", "'u'", "A", "c"};
  // The second argument is the running number, so an answer identifies its clause. The fourteen
  // first arguments repeat, which gives each key several clauses. They include equal numbers
  // written differently, two terms with the same functor, and the variable A, whose clauses match
  // any first argument and so belong in the answers for every key.
  for (int i = 0; i < 60; ++i) facts.push_back("t(" + std::string(firsts[i % 14]) + ", " + std::to_string(i) + ").");
  s.Type(facts);
  const std::vector<std::string> goals = {
      "t(a, X)", "t(1, X)", "t(1.0, X)", "t(2.0, X)", "t(f(Z), X)", "t(f(x), X)", "t(g(1, 2), X)", "t([], X)",
      "t([1, 2], X)", "t(\"t\", X)", "t('U', X)", "t(zz, X)", "t(3, X)", "t(Y, X), X > 50", "t(A, X), A = c"};
  auto same = [&](const std::string& when) { ExpectSameAsWalked(s, goals, when); };
  same("after loading");
  EXPECT_TRUE(Yes(s, "?- assert(t(a, 100)), assert(t(Q, 101)), assert(t(f(x), 102))."));
  same("after adding at the end");
  // This takes away the very first clause, puts a new one in front and inserts another in the
  // middle, so both the ends and the inside of the indexed chain change.
  EXPECT_TRUE(Yes(s, "?- retract(t(f(x), 102)), retract(t(a, 0)), asserta(t(a, 103)), asserti(5, t(b, 104))."));
  same("after removing and moving");
  EXPECT_TRUE(Yes(s, "?- retractz(t/2), retracti(7, t/2)."));
  same("after removing by position");
}

// Clauses removed from the middle and the end of a chain that a lookup has indexed, in the same
// query: the index keeps the other clauses, and calls answer as the clause-by-clause walk does.
TEST(DatabaseIndex, RemovalsFromAnIndexedChain) {
  Session s;
  std::vector<std::string> facts;
  // Key 3 gets the numbers 3, 23, 43 and 63, and each of the twenty keys has four clauses in the
  // same way.
  for (int i = 0; i < 80; ++i) facts.push_back("u(" + std::to_string(i % 20) + ", " + std::to_string(i) + ").");
  facts.push_back("u(f(1), 80).");
  facts.push_back("u(Y, 81).");
  // a lookup of a missing key walks the chain and indexes it; each removal after it keeps the index
  facts.push_back("index :- u(99, _), fail.");
  facts.push_back("index.");
  // go is one clause spread over three lines, so all removals and lookups happen within a single
  // query.
  facts.push_back("go :- index, retract(u(3, 23)), retract(u(3, 3)), retract(u(Z, 81)), index,");
  facts.push_back("  retract(u(19, 79)), retract(u(4, 24)), retract(u(5, 25)), retract(u(6, 26)), index,");
  facts.push_back("  retract(u(f(1), 80)), retract(u(3, 63)), u(3, 43), not(u(3, 63)), not(u(6, 26)), u(6, 46).");
  s.Type(facts);
  EXPECT_TRUE(Yes(s, "?- go."));
  // go already removed u(4, 24), so a second retract of it must fail, even right after another
  // lookup.
  EXPECT_FALSE(Yes(s, "?- index, retract(u(4, 24))."));
  ExpectSameAsWalked(s, {"u(3, X)", "u(4, X)", "u(6, X)", "u(19, X)", "u(f(1), X)", "u(99, X)", "u(A, X), X > 70"});
  EXPECT_EQ(Values(s, "u(3, X)"), "43");
  // 80 + 2 clauses were loaded and go retracts nine of them, which leaves 73.
  EXPECT_TRUE(Yes(s, "?- predicateNAC(u, 2, 73)."));
}

// retract finds its clause in a chain of many through the hash of the clauses' code, which follows
// the clauses added at either end and removed from anywhere (positions given up and taken again):
// the first identical clause goes, as comparing the clauses one by one finds it.
TEST(DatabaseRetract, FindsTheFirstIdenticalClauseAmongMany) {
  Session s;
  EXPECT_TRUE(Yes(s, "?- assert(p(1)), assert(p(2)), assert(p(3)), assert(p(4)), assert(p(5)), assert(p(6)), "
                     "assert(p(7)), assert(p(8)), assert(p(9)), assert(p(10))."));
  // The order afterwards is 0 2 3 4 6 7 8 9, the rule, 11 2. p(2) now stands twice, so the first
  // step below can tell whether the earlier one goes.
  EXPECT_TRUE(Yes(s, "?- assert(p(X), X > 100), retract(p(10)), assertz(p(11)), retract(p(1)), asserta(p(0)), "
                     "retract(p(5)), assertz(p(2))."));
  const struct {
    const char* query;
    const char* facts;  // factstolist's list after it, or nothing when it fails
  } steps[] = {
      {"retract(p(2))", "[p(0), p(3), p(4), p(6), p(7), p(8), p(9), p(11), p(2)]"},
      {"retract(p(Y), Y > 100), retract(p(2))", "[p(0), p(3), p(4), p(6), p(7), p(8), p(9), p(11)]"},
      {"retract(p(2))", nullptr},
      {"retract(p(11)), retract(p(0)), asserta(p(11))", "[p(11), p(3), p(4), p(6), p(7), p(8), p(9)]"},
      {"retract(p(11))", "[p(3), p(4), p(6), p(7), p(8), p(9)]"},
      {"retract(p(12))", nullptr},
      {"asserta(p(1)), asserta(p(1)), assertz(p(1)), retract(p(1)), retract(p(1))", "[p(3), p(4), p(6), p(7), p(8), p(9), p(1)]"},
  };
  // The steps share one session and build on each other, so their order matters. The rule never
  // appears in the lists, because factstolist skips it. A step that fails never reaches
  // factstolist and prints just the no. In the last step three copies of p(1) are added and two
  // removed, which must leave the one at the end.
  for (const auto& step : steps) {
    const std::string out = Ask(s, std::string("?- ") + step.query + ", factstolist(p/1, L).");
    if (!step.facts) EXPECT_EQ(out, No) << step.query;
    else EXPECT_NE(out.find(std::string("L = ") + step.facts + "\n"), std::string::npos) << step.query << ": " << out;
  }
}

}  // namespace
}  // namespace quorvel::testing

namespace quorvel {
namespace {

TEST(DatabaseCode, ClausesAddedOnlyToBeComparedGiveTheirCodeBack) {
  testing::Session s;
  s.Type(std::vector<std::string>{"c(1).", "c(2).", "c(3)."});
  // Taken after loading, so the facts are below this mark and only code left over by the queries
  // could raise it.
  int32_t top = s.engine.GetCodeTop();
  // These cover a comparison that finds nothing, one that finds a position, an insertion refused
  // for its position, and a removal that succeeds; each needs its clause only for a while.
  s.Type(std::vector<std::string>{"?- retract(c(7)).", "?- predicateNdx(I, c(2)).", "?- asserti(9, c(4)).",
                                  "?- retract(c(2))."});
  EXPECT_EQ(s.engine.GetCodeTop(), top) << "failed and matching additions leave no code behind";
  s.Type("?- c(X).");
  EXPECT_NE(s.host.output.find("X = 3\n** yes\n"), std::string::npos);
  // The output still holds the earlier queries, but predicateNdx printed its answer as I = 2, so
  // "X = 2" could come only from c(2) being answered after its removal.
  EXPECT_EQ(s.host.output.find("X = 2"), std::string::npos);
}

}  // namespace
}  // namespace quorvel
