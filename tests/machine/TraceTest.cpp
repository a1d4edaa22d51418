/*
 * Checks what the engine's trace of clauses and built-ins writes, both in the mode that shows
 * everything and in the one that keeps only succeeded clauses. TraceHost passes output on to
 * TestHost and also keeps it as lines, which the callbacks for success and failure edit; Run
 * empties both records and types one query. The host raises FTraceCount when it marks a start
 * line, and the expected success lines carry the matching number. The last tests map code
 * addresses back to clause records, also after a clause was removed.
 */
#include <gtest/gtest.h>

#include "TestHost.h"

namespace quorvel::testing {

// A host that edits its display the way the run console does for the succeeded-only trace.
class TraceHost : public TestHost {
 public:
  std::vector<std::string> lines{""};  // the last line is the open one
  std::vector<std::string> marked, dropped;

  void WriteOutput(int lineEnds, const std::string& text) override {
    TestHost::WriteOutput(lineEnds, text);
    // Text joins the open line, and each line end then opens a new empty one, so there is a last
    // line to append to next time.
    lines.back() += text;
    for (int i = 0; i < lineEnds; ++i) lines.emplace_back();
  }
  void MarkTraceSuccess(const std::string& startLine) override {
    marked.push_back(startLine);
    // The search runs from the newest line back, so a clause started several times is matched at
    // its latest start. The condition tests i before lowering it, which lets index 0 be visited
    // without the unsigned value wrapping inside the loop.
    for (size_t i = lines.size(); i-- > 0;) {
      if (lines[i] == startLine) {
        // The prefix makes the line differ from its start text, so a later success with the same
        // text passes over it to an earlier unmarked start.
        lines[i] = "@" + std::to_string(++FTraceCount) + lines[i];
        return;
      }
    }
  }
  void DropFailedTrace(const std::string& startLine) override {
    dropped.push_back(startLine);
    for (size_t i = lines.size(); i-- > 0;) {
      if (lines[i] == startLine) {
        // Cuts the start line and everything after it, then the blank line in front of it, and
        // opens a new line for the text to come.
        lines.resize(i);
        if (!lines.empty() && lines.back().find_first_not_of(' ') == std::string::npos) lines.pop_back();
        lines.emplace_back();
        return;
      }
    }
  }
  std::string Display() const {
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) text += lines[i] + (i + 1 < lines.size() ? "\n" : "");
    return text;
  }
};

namespace {

struct TraceSession : testing::BasicSession<TraceHost> {
  std::string Run(const std::string& query) {
    host.output.clear();
    // One empty line must be there, because WriteOutput appends to the last element.
    host.lines = {""};
    Type({query});
    return host.output;
  }
};

TEST(Trace, AllModeShowsStartsSuccessesFailuresAndBuiltins) {
  TraceSession s;
  s.Type({"p(1).", "p(2).", "r(2).", "q(X) :- p(X), r(X)."});
  s.host.FTraceAll = true;
  // r(1) finds no match, so p is resumed with its second clause. Numbers follow the order of
  // success: p, p, r and last q, which succeeds only after its goals.
  EXPECT_EQ(s.Run("?- q(Y)."),
            "\n==>> Starting clause 1 of q/1 with argument(s) : \n"
            "Argument1 = _1\n"
            "\n==>> Starting clause 1 of p/1 with argument(s) : \n"
            "Argument1 = _1\n"
            "\n@1<<== Clause 1 of p/1 has succeeded. \n"
            "\n==>> Starting clause 1 of r/1 with argument(s) : \n"
            "Argument1 = 1\n"
            "\n<<== Clause 1 of r/1 has failed. Backtracking...\n"
            "\n==>> Starting clause 2 of p/1 with argument(s) : \n"
            "Argument1 = _1\n"
            "\n@2<<== Clause 2 of p/1 has succeeded. \n"
            "\n==>> Starting clause 1 of r/1 with argument(s) : \n"
            "Argument1 = 2\n"
            "\n@3<<== Clause 1 of r/1 has succeeded. \n"
            "\n@4<<== Clause 1 of q/1 has succeeded. \n"
            "\nY = 2\n** yes\n");
  EXPECT_EQ(s.host.marked.size(), 4u);
  EXPECT_EQ(s.host.marked[0], "==>> Starting clause 1 of p/1 with argument(s) : ");
  EXPECT_TRUE(s.host.dropped.empty()) << "failures are dropped only in the succeeded-only mode";
}

TEST(Trace, ArityZeroAndBuiltinsAfterTheyRan) {
  TraceSession s;
  s.Type({"go :- Y = 5, X = f(Y)."});
  s.host.FTraceAll = true;
  // The built-in is shown after it ran, so both sides of Y = 5 already read 5.
  EXPECT_EQ(s.Run("?- go."),
            "\n==>> Starting clause 1 of go/0 with argument(s) : \n"
            "\n>><< Execute Built-in =/2 \n"
            "Argument1 = 5\n"
            "Argument2 = 5\n"
            "\n>><< Execute Built-in =/2 \n"
            "Argument1 = f(5)\n"
            "Argument2 = f(5)\n"
            "\n@1<<== Clause 1 of go/0 has succeeded. \n"
            "\n\n** yes\n");
}

TEST(Trace, BuiltinShowsTheCallArityWhereTheCatalogueSaysSo) {
  TraceSession s;
  s.host.FTraceAll = true;
  std::string out = s.Run("?- assert(h(1), true), retractall(h/1), notrace, traceall.");
  EXPECT_NE(out.find(">><< Execute Built-in assert/2 \nArgument1 = h(1)\nArgument2 = true\n"), std::string::npos)
      << out;
  EXPECT_NE(out.find(">><< Execute Built-in retractall/1 \nArgument1 = h / 1\n"), std::string::npos);
  EXPECT_EQ(out.find("notrace"), std::string::npos) << "notrace switched the trace off before its own line";
  // traceall has switched the trace back on by the time its own line is due, so that line appears.
  EXPECT_NE(out.find(">><< Execute Built-in traceall/0 \n"), std::string::npos);
}

// The failing r(1) takes its own lines away; p(1) had succeeded and keeps them.
TEST(Trace, SucceededOnlyModeDropsFailedClauses) {
  TraceSession s;
  s.Type({"p(1).", "p(2).", "r(2).", "q(X) :- p(X), r(X)."});
  s.host.FTraceSucceeded = true;
  s.Run("?- q(Y).");
  // The first line bears @4 because its number is put in front only when q succeeds, after both p
  // clauses and r.
  EXPECT_EQ(s.host.Display(),
            "\n@4==>> Starting clause 1 of q/1 with argument(s) : \n"
            "Argument1 = _1\n"
            "\n@1==>> Starting clause 1 of p/1 with argument(s) : \n"
            "Argument1 = _1\n"
            "\n@1<<== Clause 1 of p/1 has succeeded. \n"
            "\n@2==>> Starting clause 2 of p/1 with argument(s) : \n"
            "Argument1 = _1\n"
            "\n@2<<== Clause 2 of p/1 has succeeded. \n"
            "\n@3==>> Starting clause 1 of r/1 with argument(s) : \n"
            "Argument1 = 2\n"
            "\n@3<<== Clause 1 of r/1 has succeeded. \n"
            "\n@4<<== Clause 1 of q/1 has succeeded. \n"
            "\nY = 2\n** yes\n");
  // The raw output is not edited by the drops, so this shows that the failure line is never
  // written in this mode.
  EXPECT_EQ(s.host.output.find("has failed"), std::string::npos);
  ASSERT_FALSE(s.host.dropped.empty());
  EXPECT_EQ(s.host.dropped[0], "==>> Starting clause 1 of r/1 with argument(s) : ");
}

TEST(Trace, SwitchedOffWritesNothing) {
  TraceSession s;
  s.Type({"p(1).", "q(X) :- p(X)."});
  // Neither trace flag is set, so the answer alone is printed.
  EXPECT_EQ(s.Run("?- q(Y)."), "\nY = 1\n** yes\n");
}

TEST(Trace, FindClauseRecordFromCodeAddresses) {
  TraceSession s;
  s.Type({"p(1).", "p(2).", "p(3).", "lone(1)."});
  auto recordAt = [&](const char* name, int arity, int clause) {
    return s.engine.NthClause(s.engine.FindPredicate(name, arity), clause);
  };
  // a lone clause through its allocate, a chained one through its choice cell
  int32_t lone = recordAt("lone", 1, 1);
  EXPECT_EQ(s.engine.FindClauseRecord(s.engine.ClauseCode(lone)), lone);
  EXPECT_EQ(s.engine.FindClauseRecord(s.engine.ClauseCode(lone) + 3), lone) << "any address inside the clause";
  int32_t second = recordAt("p", 1, 2);
  // A chained clause's code address is its choice cell, so + 1 gives the allocate, where the
  // clause itself begins.
  EXPECT_EQ(s.engine.FindClauseRecord(s.engine.ClauseCode(second) + 1), second);
  EXPECT_EQ(s.engine.FindClauseRecord(s.engine.ClauseCode(recordAt("p", 1, 1)) + 1), recordAt("p", 1, 1));
  EXPECT_EQ(s.engine.FindClauseRecord(1), 0) << "code before any allocate";
  // p(1) is the first clause typed, so no earlier clause lies in front of this cell.
  EXPECT_EQ(s.engine.FindClauseRecord(s.engine.ClauseCode(recordAt("p", 1, 1))), 0) << "the choice cell itself";
}

TEST(Trace, FirstClauseLeftByARemovalIsStillNamed) {
  TraceSession s;
  // retracta removes p(1), so p(2) becomes clause 1 and is held by the first record. The trace
  // must name it by its new number.
  s.Type({"p(1).", "p(2).", "p(3).", "?- retracta(p/1)."});
  s.host.FTraceAll = true;
  std::string out = s.Run("?- p(2).");
  // rfind with position 0 can match only at the very start, so the result 0 means that the output
  // begins with this text.
  EXPECT_EQ(out.rfind("\n==>> Starting clause 1 of p/1 with argument(s) : \nArgument1 = 2\n"
                      "\n@1<<== Clause 1 of p/1 has succeeded. \n",
                      0),
            0u)
      << out;
}

}  // namespace
}  // namespace quorvel::testing
