/*
 * Drives the engine's stores and tables into lowered limits through a typed console session and
 * checks what the user sees: the message, the end of the run, and a console that still answers.
 * The order of steps matters: the program is typed first, then a limit is lowered, often with a
 * margin counted from the current top or count, and then the query runs. Engine state outlives a
 * query within one Session, so cases build a fresh one and clear the captured output and errors
 * between steps. Later tests cover very long output and the entries that finished queries give
 * back.
 */
#include <gtest/gtest.h>

#include <functional>

#include "TestHost.h"

namespace quorvel {
namespace {

using testing::Session;

// Each store driven to its limit (lowered, so the test stays small): the exact
// message, the run ends, and the console answers the next query with its program intact.
TEST(Limits, EveryStoreGivesItsMessageAndTheConsoleLivesOn) {
  // Limits are lowered by a callback rather than a plain number because several depend on what the
  // loaded program already uses, which is known once the session exists.
  struct Case {
    const char* store;
    std::function<void(TEngine&)> lower;
    std::vector<std::string> program;
    std::string query;
    std::string message;
  };
  // mk builds a list of N unbound elements to use up heap, while nest wraps f(..., a) N deep in
  // its first argument, so unifying two such terms has to go down N levels.
  const std::vector<std::string> lists = {
      "mk(0, []) :- !.", "mk(N, [_|T]) :- M is N - 1, mk(M, T).",
      "c(1).", "c(2).",
      "nest(0, z) :- !.", "nest(N, f(T, a)) :- M is N - 1, nest(M, T).", "eq(X, X)."};
  // The symbol, atom, number and quoted-string limits leave 200 entries above the current count,
  // and the code store 3000 cells above its top, so the program already typed fits and the looping
  // query is what runs out.
  const Case cases[] = {
      {"heap", [](TEngine& e) { e.Limits.heap = 50000; }, lists, "?- mk(100000, L).",
       "-- Heap-Stack Overflow --"},
      {"frames", [](TEngine& e) { e.Limits.frames = 50000; },
       {"deep(N) :- M is N + 1, deep(M), true."}, "?- deep(0).", "-- Heap-Stack Overflow --"},
      {"choice points", [](TEngine& e) { e.Limits.frames = 50000; }, {"c(1).", "c(2).", "cps :- c(_), cps."},
       "?- cps.", "-- Heap-Stack Overflow --"},
      {"trail", [](TEngine& e) { e.Limits.trail = 5000; },
       {"mk(0, []) :- !.", "mk(N, [_|T]) :- M is N - 1, mk(M, T).", "c(1).", "c(2).", "tr([]).",
        "tr([X|T]) :- c(X), tr(T)."},
       "?- mk(20000, L), tr(L).", "-- Heap-Stack Overflow --"},
      {"code store", [](TEngine& e) { e.Limits.code = e.GetCodeTop() + 3000; }, {},
       "?- repeat, assert(k(1)), fail.", "-- Too many codes in one rule(program) --"},
      {"symbols", [](TEngine& e) { e.Limits.symbols = e.SymbolTop() + 200; },
       {"mks(N) :- name(N, L), name(F, [f|L]), T =.. [F, 1], assert(T), M is N + 1, mks(M)."}, "?- mks(0).",
       "-- Too many symbols --"},
      {"atoms", [](TEngine& e) { e.Limits.atoms = e.AtomCount() + 200; },
       {"mka(N) :- name(N, L), name(A, [a|L]), M is N + 1, mka(M)."}, "?- mka(0).", "-- Too many atoms --"},
      {"numbers", [](TEngine& e) { e.Limits.numbers = e.NumberCount() + 200; },
       {"mkn(N) :- X is N / 7, M is N + 1, mkn(M)."}, "?- mkn(1).", "-- Too many numbers --"},
      {"quoted strings", [](TEngine& e) { e.Limits.quoted = e.QuotedCount() + 200; },
       {"mkq(N) :- atomic2SQ(N, S), M is N + 1, mkq(M)."}, "?- mkq(0).", "-- Too many quoted strings --"},
      {"unification stack", [](TEngine& e) { e.Limits.unify = 1000; }, lists,
       "?- nest(2000, A), nest(2000, B), eq(A, B).", "-- Unification Stack Overflow --"},
      // a head that would fail on b and c after unifying one deep term with itself still reaches the
      // limit there, though the call could see the failure coming
      {"unification stack, before a failing pair", [](TEngine& e) { e.Limits.unify = 1000; },
       {"nest(0, z) :- !.", "nest(N, f(T, a)) :- M is N - 1, nest(M, T).", "cmp(X, [X|_]).", "cmp(_, _).",
        "r(f(U, _)) :- cmp(h(U, b), [h(U, c)])."},
       "?- nest(2000, A), r(A).", "-- Unification Stack Overflow --"},
      {"marks", [](TEngine& e) { e.Limits.marks = 100; }, {"ng(0) :- !, fail.", "ng(N) :- M is N - 1, not(ng(M))."},
       "?- ng(1000).", "-- Stack Overflow: too many \";\" and \"->\" --"},
      {"line queue", [](TEngine&) {}, lists, "?- nest(100000, A), assert(big(A)).",
       "Range Check Error 6: logic statement is too long"},
      {"line length", [](TEngine&) {}, {}, "?- X = " + std::string(260, 'a') + ".",
       "Each Line can have length up to 254"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.store);
    Session s;
    s.Type("keep(1).");
    for (const auto& line : c.program) s.Type(line);
    ASSERT_TRUE(s.host.compileErrors.empty() && s.host.runErrors.empty());
    // Lowering has to follow the program: a margin measured earlier would also have to hold the
    // program's own clauses, and loading them could hit the limit instead of the query.
    c.lower(s.engine);
    s.Type(c.query);
    // The case table does not say whether a message arrives as a run error or a compile error, so
    // both lists are joined before comparing.
    std::vector<std::string> errors = s.host.runErrors;
    errors.insert(errors.end(), s.host.compileErrors.begin(), s.host.compileErrors.end());
    ASSERT_FALSE(errors.empty());
    // The message may repeat here, but a different one after it fails the case.
    for (const auto& error : errors) EXPECT_EQ(error, c.message);
    EXPECT_EQ(s.host.output.find("** yes"), std::string::npos) << s.host.output;
    // The default limits come back before the follow-up query, so it tests that the engine
    // recovered, not that the query fits in the lowered store.
    s.engine.Limits = StoreLimits{};
    s.host.output.clear();
    s.Type("?- keep(X).");
    EXPECT_EQ(s.host.output, "\nX = 1\n** yes\n");
  }
}

// A table or the code store that asserted clauses filled leaves a way out, without raising any
// limit: a plain query answers, abolish and retractall run, and clear empties the program.
TEST(Limits, AFullTableLeavesAWayOut) {
  struct Case {
    const char* store;
    std::function<void(TEngine&)> lower;
    std::string fill, message, removal;
  };
  // The removal query names the predicate that the fill query of the same case asserted. The limit
  // stays lowered until the case ends.
  const Case cases[] = {
      {"symbols", [](TEngine& e) { e.Limits.symbols = e.SymbolTop() + 200; }, "?- fill(0).", "-- Too many symbols --",
       "?- abolish(kk/1)."},
      {"atoms", [](TEngine& e) { e.Limits.atoms = e.AtomCount() + 200; }, "?- filla(0).", "-- Too many atoms --",
       "?- retractall(ka/1)."},
      {"numbers", [](TEngine& e) { e.Limits.numbers = e.NumberCount() + 200; }, "?- filln(1).",
       "-- Too many numbers --", "?- abolish(kn/1)."},
      {"quoted strings", [](TEngine& e) { e.Limits.quoted = e.QuotedCount() + 200; }, "?- fillq(0).",
       "-- Too many quoted strings --", "?- abolish(kq/1)."},
      {"code store", [](TEngine& e) { e.Limits.code = e.GetCodeTop() + 3000; }, "?- fill(0).",
       "-- Too many codes in one rule(program) --", "?- abolish(kk/1)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.store);
    Session s;
    // Each fill predicate asserts a clause per round, so its entries stay in use after the run
    // stops. filla, filln and fillq also make an atom, number or quoted string for the clause to
    // hold.
    s.Type({"keep(1).", "fill(N) :- assert(kk(N)), M is N + 1, fill(M).",
            "filla(N) :- name(N, L), name(A, [a|L]), assert(ka(A)), M is N + 1, filla(M).",
            "filln(N) :- X is N / 7, assert(kn(X)), M is N + 1, filln(M).",
            "fillq(N) :- atomic2SQ(N, S), assert(kq(S)), M is N + 1, fillq(M)."});
    ASSERT_TRUE(s.host.compileErrors.empty() && s.host.runErrors.empty());
    c.lower(s.engine);
    s.Type(c.fill);
    // Comparing whole vectors demands exactly one message, which is stricter than the loop in the
    // first test.
    EXPECT_EQ(s.host.runErrors, std::vector<std::string>{c.message});
    // The same plain query runs before and after the removal: the full table must not block it,
    // and the removal must leave keep/1 intact.
    for (const std::string& query : {std::string("?- keep(X), Y = 7."), c.removal, std::string("?- keep(X), Y = 7.")}) {
      s.host.runErrors.clear();
      s.host.output.clear();
      s.Type(query);
      // gtest evaluates the streamed part when the check fails, so runErrors[0] is read just when
      // the list has an element.
      EXPECT_TRUE(s.host.runErrors.empty()) << query << ": " << s.host.runErrors[0];
      EXPECT_NE(s.host.output.find("** yes"), std::string::npos) << query << ": " << s.host.output;
    }
    s.host.output.clear();
    // The limit is still the lowered one, so clear and the new clause have to manage within it.
    s.Type({"clear.", "p(2).", "?- p(X)."});
    EXPECT_TRUE(s.host.runErrors.empty());
    EXPECT_NE(s.host.output.find("\nX = 2\n** yes\n"), std::string::npos) << s.host.output;
  }
  // the records abolish removed were the last: the symbol table has room for clauses again
  Session s;
  s.Type({"keep(1).", "fill(N) :- assert(kk(N)), M is N + 1, fill(M)."});
  s.engine.Limits.symbols = s.engine.SymbolTop() + 200;
  s.Type({"?- fill(0).", "?- abolish(kk/1)."});
  s.host.runErrors.clear();
  s.host.output.clear();
  // The symbol limit is still lowered: kk/1 must register again in the table that was full a
  // moment ago, and a query must find the clause.
  s.Type({"?- assert(kk(5)).", "?- kk(X)."});
  EXPECT_TRUE(s.host.runErrors.empty());
  EXPECT_NE(s.host.output.find("\nX = 5\n** yes\n"), std::string::npos) << s.host.output;
}

// A full code store reports once, not again for the empty input after the query, and
// "clear" empties it.
TEST(Limits, AFullCodeStoreReportsOnceAndCanBeCleared) {
  Session s;
  s.Type("keep(1).");
  s.engine.Limits.code = s.engine.GetCodeTop() + 3000;
  s.Type("?- repeat, assert(k(1)), fail.");
  EXPECT_EQ(s.host.runErrors, std::vector<std::string>{"-- Too many codes in one rule(program) --"});
  s.host.runErrors.clear();
  s.host.output.clear();
  s.Type({"clear.", "p(2).", "?- p(X)."});
  EXPECT_TRUE(s.host.runErrors.empty());
  // Found at position 0, clear's own answer opens the output, so nothing left over from the
  // stopped query is written ahead of it.
  EXPECT_EQ(s.host.output.find("-- Initialization is done --\n** yes\n"), 0u) << s.host.output;
  EXPECT_NE(s.host.output.find("\nX = 2\n** yes\n"), std::string::npos) << s.host.output;
}

TEST(Limits, AnswersAndOutputOfAnySizeAreWrittenWhole) {
  Session s;
  s.Type({"mk(0, []) :- !.", "mk(N, [N|T]) :- M is N - 1, mk(M, T)."});
  // The list counts down from 100000, so both ends are known: print starts with "[100000, 999", 12
  // characters, and closes with ", 2, 1]" before the newline. The answer then has to show the list
  // again as the binding of L.
  s.Type("?- mk(100000, L), print(L), nl.");
  EXPECT_TRUE(s.host.runErrors.empty());
  EXPECT_EQ(s.host.output.substr(0, 12), "[100000, 999");
  EXPECT_NE(s.host.output.find(", 2, 1]\n"), std::string::npos);
  EXPECT_NE(s.host.output.find("L = [100000, 99999"), std::string::npos);
}

// Entries that finished queries made are given back: a long session never fills the tables.
TEST(Limits, FinishedQueriesGiveTheirEntriesBack) {
  Session s;
  // One call of mk makes entries of several kinds: N / 7 a number, atomic2SQ a quoted text, name
  // an atom such as a3, and =.. a structure named by that atom.
  s.Type({"keep('kept text', 1.25, kept_atom).", "mk(N, T, A, F) :- X is N / 7, atomic2SQ(X, T), "
                                                   "name(N, L), name(A, [a|L]), F =.. [A, T]."});
  const TableMarks before = s.engine.Marks();
  // A query makes two quoted texts, one through atomic2SQ and one written out, so with 100 spare
  // entries the 300 queries would run out after about 50 if the entries stayed.
  s.engine.Limits.quoted = s.engine.QuotedCount() + 100;
  for (int i = 0; i < 300; ++i) s.Type("?- mk(" + std::to_string(i) + ", T, A, F), X = 'new text " +
                                       std::to_string(i) + "', Y = new_atom" + std::to_string(i) + ".");
  EXPECT_TRUE(s.host.runErrors.empty()) << s.host.runErrors[0];
  const TableMarks after = s.engine.Marks();
  // The marks were taken after the program was typed, so equality means both that the queries left
  // nothing behind and that the tables were not cut below the program's own entries.
  EXPECT_EQ(after.quoted, before.quoted);
  EXPECT_EQ(after.atoms, before.atoms);
  EXPECT_EQ(after.numbers, before.numbers);
  EXPECT_EQ(after.symbols, before.symbols);

  // what a clause keeps stays: assert inside a query
  s.host.output.clear();
  s.Type("?- mk(3, T, A, F), assert(made(T, A, F, 'asserted text')).");
  // Another query with a new text runs after the assert, so an entry of made/4 given back by
  // mistake could be taken over and show up changed. 3 / 7 is written with ten decimals.
  s.Type("?- X = 'later text', made(T, A, F, Q).");
  EXPECT_NE(s.host.output.find("T = '0.4285714286'\nA = a3\nF = a3('0.4285714286')\nQ = 'asserted text'\n** yes"),
            std::string::npos)
      << s.host.output;
  s.Type("?- keep(T, N, A).");
  EXPECT_NE(s.host.output.find("T = 'kept text'\nN = 1.25\nA = kept_atom\n** yes"), std::string::npos);
}

}  // namespace
}  // namespace quorvel
