/*
 * Runs queries on a TPcom directly and compares what it tells its owner. The fixture sets two
 * handlers, opens the component and gives it a data directory; a test then loads a program and
 * runs its queries. Events carry code 1 for an answer, 2 for a query without one and 3 for an
 * error, whose message is then in FLastError. Further tests cover the splitting of query text, the
 * limits on time and output, and access to files.
 */
#include <gtest/gtest.h>

#include "PrologClassUnit.h"
#include "WebFixture.h"

namespace quorvel::testing {
namespace {

struct Event {
  // Answers are numbered from 1, a failure also has serial 1, and errors have 0.
  int code, serial;
  std::string result, printout;
  bool operator==(const Event&) const = default;
};
// GoogleTest finds this operator and uses it to print events when a comparison fails; without it
// the message would show raw bytes.
std::ostream& operator<<(std::ostream& os, const Event& e) {
  return os << "{" << e.code << ", " << e.serial << ", \"" << e.result << "\", \"" << e.printout << "\"}";
}

// A component whose events are recorded; the program is loaded from `source`.
struct Component : ::testing::Test {
  ServiceDir dir;
  TPcom pcom;
  std::vector<Event> events;
  // A run that ends without an error adds one entry, its number of answers, with a failure counted
  // as 1.
  std::vector<int> totals;

  Component() {
    pcom.OnAnswersReady = [this](void*, int code, int serial, const std::string& r, const std::string& p) {
      events.push_back({code, serial, r, p});
    };
    pcom.OnOneAnswerReady = [this](void*, int total) { totals.push_back(total); };
    pcom.Open();
    pcom.SetDataDir((dir.root / "data").string());
  }
  // ASSERT_EQ returns from Load alone; the calling test goes on after a failed load.
  void Load(const std::string& source) { ASSERT_EQ(pcom.LoadProgram(dir.WriteProgram("p.Prolog", source)), 1); }
  void Run(const std::string& query) {
    events.clear();
    totals.clear();
    pcom.RunQuery(query);
  }
};

const char* Program =
    "member(X, [X|_]).\n"
    "member(X, [_|T]) :- member(X, T).\n"
    "talk(X) :- member(X, [a, b]), print(said(X)), nl.\n"
    "loop :- loop.\n";

TEST_F(Component, AnswersAndTotals) {
  Load(Program);
  Run("?- member(a, [a]).");
  EXPECT_EQ(events, (std::vector<Event>{{1, 1, "", ""}}));
  EXPECT_EQ(totals, std::vector<int>{1});

  Run("?- member(z, [a]).");
  EXPECT_EQ(events, (std::vector<Event>{{2, 1, "", ""}}));
  EXPECT_EQ(totals, std::vector<int>{1});

  Run("?- member(X, [a, b, c]).");
  EXPECT_EQ(events, (std::vector<Event>{{1, 1, "X = a\r\n", ""}, {1, 2, "X = b\r\n", ""}, {1, 3, "X = c\r\n", ""}}));
  EXPECT_EQ(totals, std::vector<int>{3});

  Run("?- member(X, [f(1)]), member(Y, [\"t\"]).");
  EXPECT_EQ(events, (std::vector<Event>{{1, 1, "X = f(1)\r\nY = \"t\"\r\n", ""}}));
}

TEST_F(Component, PrintoutGoesWithTheNextAnswer) {
  Load(Program);
  // No nl follows "first", so talk continues on the same line, and the text goes out with the
  // answer it was printed before.
  Run("?- print(first), talk(X).");
  EXPECT_EQ(events, (std::vector<Event>{{1, 1, "X = a\r\n", "firstsaid(a)\r\n"}, {1, 2, "X = b\r\n", "said(b)\r\n"}}));
  Run("?- print(partial), fail.");
  EXPECT_EQ(events, (std::vector<Event>{{2, 1, "", "partial"}}));
}

TEST_F(Component, ErrorsReachTheOwner) {
  // The constructor loads no program, so this query meets a component without one.
  Run("?- member(X, [a]).");
  EXPECT_EQ(events, (std::vector<Event>{{3, 0, "", ""}}));
  EXPECT_EQ(pcom.FLastError, "Error: Cap file is not loaded");

  events.clear();
  std::string missing = (dir.root / "prolog" / "none.Prolog").string();
  EXPECT_EQ(pcom.LoadProgram(missing), 0);
  EXPECT_EQ(pcom.FLastError, "Error: Cap file \"" + missing + "\" does not exit");

  Load(Program);
  struct Case {
    const char* query;
    const char* message;
  } cases[] = {
      {"?- member(X, [a])", "Error: A sentence end mark is missing."},
      {"?- X = [a. ", "Error: Bracket marks are not paired."},
      {"?- member(X, [a]. )", "Error: Parenthesis marks are not paired."},
      {"?- member(X, [a]). /* open", "Error: Closing marks of the comment are missing."},
  };
  for (const Case& c : cases) {
    Run(c.query);
    EXPECT_EQ(events, (std::vector<Event>{{3, 0, "", ""}})) << c.query;
    EXPECT_EQ(pcom.FLastError, c.message) << c.query;
    EXPECT_TRUE(totals.empty());
  }
  Run("?- member(X, [a], b).");  // a front-end error of the engine itself
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].code, 2);  // no such predicate: a failure, not an error
}

TEST_F(Component, SplitQueryLines) {
  // A period inside a number or quotes does not end a sentence, a line break between sentences
  // becomes a line of its own, and control and non-ASCII characters are dropped. In the fifth case
  // the literal is split because "\x01e" would be read as one escape.
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"?- a. % note", {"?- a."}},
      {"  ?- a(1.5).\n?- b.  ", {"?- a(1.5).", "\n", "?- b."}},
      {"?- a('x. y'), b(\"it\"\"s\").", {"?- a('x. y'), b(\"it\"\"s\")."}},
      {"?- a(%\n).", {"?- a(%\n", ")."}},
      {"?- a(\xC3\xA9t\x01" "e).", {"?- a(te)."}},
      {"/* c */?- a.", {"/* c */", "?- a."}},
  };
  for (const Case& c : cases) {
    pcom.QueryLines.clear();
    EXPECT_TRUE(pcom.SplitQuery(c.text)) << c.text;
    EXPECT_EQ(pcom.QueryLines, c.lines) << c.text;
  }
  // The head has 155 characters and each ",y" adds two, so the 23rd comma is character 200 and the
  // first line ends with it.
  std::string longQuery = "?- a(" + std::string(150, 'x');
  for (int i = 0; i < 30; ++i) longQuery += ",y";
  longQuery += ").";
  pcom.QueryLines.clear();
  ASSERT_TRUE(pcom.SplitQuery(longQuery));
  ASSERT_EQ(pcom.QueryLines.size(), 2u);
  EXPECT_EQ(pcom.QueryLines[0].size(), 200u);  // cut after the separator that makes 200 characters
}

TEST_F(Component, LoopingQueryRunsOutOfTime) {
  Load(Program);
  pcom.SetTimeLimit(0.2);
  Run("?- loop.");
  EXPECT_EQ(events, (std::vector<Event>{{3, 0, "", ""}}));
  EXPECT_TRUE(pcom.TimedOut());
  EXPECT_EQ(pcom.FLastError, "Error: the query ran out of time");
  // Zero does not mean out of time at once: the next query still gets its answer.
  pcom.SetTimeLimit(0);
  Run("?- member(X, [a]).");  // the component serves the next query
  EXPECT_EQ(events, (std::vector<Event>{{1, 1, "X = a\r\n", ""}}));
}

TEST_F(Component, WhatOneRunKeepsIsBounded) {
  Load(Program);
  pcom.SetAnswerLimit(1000);
  const std::string message = "Error: the answers and printout of the query are longer than 1000 bytes";
  // The first query gives empty answers without end, so an answer must count towards the limit
  // even when it has no text. The second fills the printout without giving an answer.
  for (const char* query : {"?- repeat.", "?- repeat, print(xxxxxxxxxx), fail.", "?- member(X, [a, b]), repeat."}) {
    Run(query);
    ASSERT_FALSE(events.empty()) << query;
    EXPECT_EQ(events.back(), (Event{3, 0, "", ""})) << query;
    EXPECT_EQ(pcom.FLastError, message) << query;
  }
  Run("?- member(X, [a, b]).");
  EXPECT_EQ(events.size(), 2u);
}

TEST_F(Component, ATimeOutWhileAnAnswerIsWrittenIsATimeOut) {
  Load("mk(0, []) :- !.\nmk(N, [N|T]) :- M is N - 1, mk(M, T).\n" + std::string(Program));
  // Each answer holds well over a million characters, so a limit on length could end the run
  // before the time limit does.
  pcom.SetAnswerLimit(0);
  pcom.SetTimeLimit(0.3);
  Run("?- mk(200000, L), member(X, L).");  // each answer writes the long list L
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back(), (Event{3, 0, "", ""}));
  for (const Event& e : events) EXPECT_NE(e.code, 2);
  EXPECT_EQ(pcom.FLastError, "Error: the query ran out of time");
}

TEST_F(Component, TraceAndFilesStayInsideTheService) {
  Load(Program);
  Run("?- traceall, member(X, [a]).");
  EXPECT_EQ(events, (std::vector<Event>{{1, 1, "X = a\r\n", ""}}));

  dir.WriteFile(dir.root / "data" / "inside.txt", "x");
  // The file exists, so the failure of its query below comes from the path and not from a missing
  // file.
  dir.WriteFile(dir.root / "outside.txt", "x");
  struct Case {
    const char* goal;
    int code;
  } cases[] = {
      {"system(fileExists('inside.txt'))", 1},
      {"system(fileExists('../outside.txt'))", 2},
      {"system(fileExists('/etc/passwd'))", 2},
      {"system(dirExists('..'))", 2},
      {"system(makeDir('sub')), system(dirExists('sub'))", 1},
      {"system(renameFile('inside.txt', '../moved.txt'))", 2},
  };
  for (const Case& c : cases) {
    Run(std::string("?- ") + c.goal + ".");
    ASSERT_EQ(events.size(), 1u) << c.goal;
    EXPECT_EQ(events[0].code, c.code) << c.goal;
  }
  EXPECT_TRUE(std::filesystem::exists(dir.root / "data" / "inside.txt"));
}

}  // namespace
}  // namespace quorvel::testing
