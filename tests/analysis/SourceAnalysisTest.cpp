/*
 * Checks what the source analysis reports for a program text: its problems, its clause definitions
 * and its calls, each with its place. The helpers flatten an analysis into lists of short strings,
 * so a test states a whole result as literals and a mismatch prints readably. One table of texts
 * covers most rules, and the other tests take up lookups by place, several files read as one
 * program, grammar rules, loaded files, column conversion and the help lines of built-ins. Apart
 * from the test that loads a file from a temporary folder, the texts are passed in memory.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "BuiltinHelp.h"
#include "SourceAnalysis.h"

namespace quorvel {
namespace {

// Writes a span as line:column-endColumn and puts the end line in only when it differs, so
// 1:1-3:31 runs over three lines. Lines and columns count from 1 and the end column is one past
// the last character: the five characters of "p(a)." give 1:1-6.
std::string Place(const SourceSpan& s) {
  return std::to_string(s.line) + ":" + std::to_string(s.column) + "-" +
         (s.endLine != s.line ? std::to_string(s.endLine) + ":" : "") + std::to_string(s.endColumn);
}

// Keeps the analysis's own order, so the comparisons check order too. The file name is left out; a
// test with several files has to check it separately.
std::vector<std::string> Problems(const SourceAnalysis& a) {
  std::vector<std::string> out;
  for (const auto& p : a.problems)
    out.push_back(std::string(p.severity == Severity::Error ? "E " : "W ") + Place(p.span) + " " + p.message);
  return out;
}
// Two places for each definition: the name in the head first, then the whole clause up to and
// including its full stop.
std::vector<std::string> Definitions(const SourceAnalysis& a) {
  std::vector<std::string> out;
  for (const auto& d : a.definitions)
    out.push_back(d.name + "/" + std::to_string(d.arity) + " " + Place(d.head) + " " + Place(d.clause));
  return out;
}
// A "b" after the arity marks a built-in. The caller is an index into the definitions, negative
// for a call made by a query or directive, which shows as "-"; the sign must be tested before
// indexing.
std::vector<std::string> Calls(const SourceAnalysis& a) {
  std::vector<std::string> out;
  for (const auto& c : a.calls)
    out.push_back(c.name + "/" + std::to_string(c.arity) + (c.builtin ? "b " : " ") + Place(c.span) + " in " +
                  (c.caller < 0 ? "-" : a.definitions[c.caller].name));
  return out;
}

TEST(SourceAnalysis, ProblemsDefinitionsAndCallsOfAText) {
  struct Case {
    const char* text;
    // Each list must match in full, so an unexpected extra entry fails the case as much as a
    // missing one.
    std::vector<std::string> problems, definitions, calls;
  };
  const Case cases[] = {
      // every sentence's first error, each at its place, the sentences after it read on
      {"p(a).\n"
       "foo bar baz.\n"
       "ab1.5 .\n"
       "r(X) :- p(X).\n"
       "s(X)) .\n"
       "t(1).\n",
       {"E 2:1-4 Error: parentheses are needed", "E 3:4-5 Error: Name of atom contains a dot in ab1",
        "E 5:5-6 Error: \"(\" mismatch"},
       {"p/1 1:1-2 1:1-6", "r/1 4:1-2 4:1-14", "t/1 6:1-2 6:1-6"},
       {"p/1 4:9-10 in r"}},
      // a clause over lines; built-ins; infix goals named by their operator
      {"grand(X, Z) :-\n"
       "    parent(X, Y),\n"
       "    parent(Y, Z), nl, X \\== Z.\n"
       "parent(a, b).\n",
       {},
       {"grand/2 1:1-6 1:1-3:31", "parent/2 4:1-7 4:1-14"},
       {"parent/2 2:5-11 in grand", "parent/2 3:5-11 in grand", "nl/0b 3:19-21 in grand",
        "\\==/2b 3:25-28 in grand"}},
      // warnings: a named variable used once, a call of nothing, a clause of a built-in
      {"t(X, Y, _Z, _) :- q(X).\n"
       "nl :- print(x).\n",
       {"W 1:6-7 Warning: singleton variable Y", "W 2:1-3 Warning: nl/0 is a built-in; this clause is ignored",
        "W 1:19-20 q/1 is called but defined nowhere"},
       {"t/4 1:1-2 1:1-24"},
       {"q/1 1:19-20 in t"}},
      // queries and directives are read, never run
      {"loop :- loop.\n"
       ":- loop.\n"
       "?- print(hello), missing.\n",
       {"W 3:18-25 missing/0 is called but defined nowhere"},
       {"loop/0 1:1-5 1:1-14"},
       {"loop/0 1:9-13 in loop", "loop/0 2:4-8 in -", "print/1b 3:4-9 in -", "missing/0 3:18-25 in -"}},
      // declared or asserted predicates are the program's; a library the system lacks is a warning
      {":- dynamic counter/1.\n"
       "bump :- counter(N), retract(counter(N)), M is N + 1, assert(seen(M)), seen(_).\n"
       ":- use_module(library(nosuch)).\n",
       {"W 3:1-32 Warning: library nosuch is not available"},
       {"bump/0 2:1-5 2:1-79"},
       {"counter/1 2:9-16 in bump", "retract/1b 2:21-28 in bump", "is/2b 2:44-46 in bump",
        "assert/1b 2:54-60 in bump", "seen/1 2:71-75 in bump"}},
      // what is left open at the end of the text
      {"a.\n"
       "b :- /* never closed\n",
       {"E 2:1-21 f.prl Error: Comment ending mark \"*/\" is missing "},
       {"a/0 1:1-2 1:1-3"},
       {}},
  };
  for (const Case& c : cases) {
    SourceAnalysis a = AnalyseSource("f.prl", c.text);
    EXPECT_EQ(Problems(a), c.problems) << c.text;
    EXPECT_EQ(Definitions(a), c.definitions) << c.text;
    EXPECT_EQ(Calls(a), c.calls) << c.text;
  }
}

// The clause text drops the comment and the indentation and ends its lines with \r\n, while places
// still refer to the source as written.
TEST(SourceAnalysis, ClauseTextsAndNumbersAreTheConsoleViews) {
  SourceAnalysis a = AnalyseSource("f.prl", "p(1).\np(2) :-   % second\n   q(2).\nq(_).\n");
  ASSERT_EQ(a.definitions.size(), 3u);
  EXPECT_EQ(a.definitions[1].clauseNumber, 2);
  EXPECT_EQ(a.definitions[1].text, "p(2) :-\r\nq(2).\r\n");
  EXPECT_EQ(a.DefinitionsOf("P", 1).size(), 2u);  // names compare without letter case
  EXPECT_EQ(a.CallsOf("q", 1).size(), 1u);
  EXPECT_EQ(a.CallAt("f.prl", 3, 4), &a.calls[0]);
  EXPECT_EQ(a.HeadAt("f.prl", 4, 1), &a.definitions[2]);
  EXPECT_EQ(a.CallAt("f.prl", 3, 2), nullptr);
}

// The call of helper/1 comes before the file that defines it, so undefined calls can be judged
// only once all the files are read.
TEST(SourceAnalysis, AProjectIsReadAsOneProgram) {
  SourceAnalysis a = AnalyseSources({{"a.prl", "main :- helper(1), other.\n"}, {"b.prl", "helper(_).\n"}});
  EXPECT_EQ(Problems(a), (std::vector<std::string>{"W 1:20-25 other/0 is called but defined nowhere"}));
  ASSERT_EQ(a.problems.size(), 1u);
  EXPECT_EQ(a.problems[0].file, "a.prl");
  ASSERT_EQ(a.DefinitionsOf("helper", 1).size(), 1u);
  EXPECT_EQ(a.DefinitionsOf("helper", 1)[0]->file, "b.prl");
}

TEST(SourceAnalysis, GrammarRulesDefineTheirNonTerminalsAtTheirLines) {
  SourceAnalysis a = AnalyseSources(
      {{"g.pl", "greeting --> [hello], noun.\nnoun --> [world].\n\nnoun -->\n  [prolog].\ngo :- phrase(greeting, [hello, world]).\n"}});
  std::vector<std::string> heads;
  for (const auto& d : a.definitions) heads.push_back(d.name + "/" + std::to_string(d.arity) + " line " + std::to_string(d.head.line));
  EXPECT_EQ(heads, (std::vector<std::string>{"greeting/2 line 1", "noun/2 line 2", "noun/2 line 4", "go/0 line 6"}));
  // The message is evaluated only on failure, so front() is not reached on an empty list.
  EXPECT_TRUE(Problems(a).empty()) << Problems(a).front();
}

TEST(SourceAnalysis, AFileThatADirectiveLoadsIsReadWithItsOwnPlaces) {
  const std::string dir = ::testing::TempDir() + "analysis-load";
  std::filesystem::create_directories(dir);
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // analysis reads it.
  std::ofstream(dir + "/part.prl") << "% part\nhelper(1).\nbad bad bad.\n";
  SourceAnalysis a = AnalyseSource(dir + "/main.prl", ":- ensure_loaded(part).\nmain :- helper(X), print(X).\n");
  ASSERT_EQ(a.definitions.size(), 2u);
  // The loaded file's definitions come first because its directive stands before main.
  EXPECT_EQ(a.definitions[0].file, dir + "/part.prl");
  EXPECT_EQ(a.definitions[0].head.line, 2);
  ASSERT_EQ(a.problems.size(), 1u);
  EXPECT_EQ(a.problems[0].file, dir + "/part.prl");
  EXPECT_EQ(a.problems[0].span.line, 3);
  // without reading files the load is not found, and the helper with it
  SourceAnalysis alone = AnalyseSources({{dir + "/main.prl", ":- ensure_loaded(part).\nmain :- helper(1).\n"}}, false);
  ASSERT_EQ(alone.problems.size(), 2u);
  EXPECT_NE(alone.problems[0].message.find("is not found"), std::string::npos);
  std::filesystem::remove_all(dir);
}

// Offsets here count from 0, unlike the columns of spans. UTF-16 offset 4 is just past the
// accented letter, at byte 3 + 2 = 5; the emoji adds 2 units and 4 bytes, giving 6 and 9. An
// offset past the end is held to the line's length.
TEST(SourceAnalysis, ColumnsInUtf16AndBytes) {
  const std::string line = "p('\xC3\xA9\xF0\x9F\x98\x80', X)";  // e acute (2 bytes), an emoji (4 bytes, 2 units)
  EXPECT_EQ(Utf16ToByte(line, 4), 5);
  EXPECT_EQ(Utf16ToByte(line, 6), 9);
  EXPECT_EQ(ByteToUtf16(line, 9), 6);
  EXPECT_EQ(Utf16ToByte(line, 99), static_cast<int>(line.size()));
}

TEST(SourceAnalysis, BuiltinsCarryTheManualsLine) {
  const BuiltinHelp* functor = FindBuiltinHelp("FUNCTOR", 3);
  ASSERT_NE(functor, nullptr);
  EXPECT_EQ(functor->signature, "functor(T, N, A)");
  EXPECT_EQ(functor->meaning, "T has name N and arity A, or T is built from them");
  ASSERT_NE(FindBuiltinHelp("is", 2), nullptr);
  EXPECT_EQ(FindBuiltinHelp("is", 2)->signature, "X is E");
  // Any arity of print finds the one entry with the open argument list, here five.
  ASSERT_NE(FindBuiltinHelp("print", 5), nullptr);
  EXPECT_EQ(FindBuiltinHelp("print", 5)->signature, "print(X1, ...)");
  EXPECT_EQ(FindBuiltinHelp("parent", 2), nullptr);
  // the library's predicates: no warning for a call, a line for each
  SourceAnalysis a = AnalyseSource("f.prl", "p(L) :- append(L, [x], M), print(M).\n");
  EXPECT_TRUE(a.problems.empty());
  ASSERT_EQ(a.calls.size(), 2u);
  EXPECT_TRUE(a.calls[0].library);
  const BuiltinHelp* append = FindLibraryHelp("append", 3);
  ASSERT_NE(append, nullptr);
  EXPECT_TRUE(append->library);
  EXPECT_EQ(FindLibraryHelp("parent", 2), nullptr);
  size_t described = 0;
  for (const BuiltinHelp& h : AllBuiltinHelp()) described += !h.meaning.empty();
  // Multiplying first keeps the integer division from losing the fraction early: of 10 entries,
  // more than 7 need a meaning.
  EXPECT_GT(described, AllBuiltinHelp().size() * 3 / 4);
}

}  // namespace
}  // namespace quorvel
