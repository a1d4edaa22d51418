/*
 * Checks how terms become text. WriteCell turns a cell into tokens, the tokens gather in a buffer,
 * and a flush passes them to the host, whose output string the tests read. A write has two
 * results, the text and the returned flag that says whether the term was written completely, and
 * many tests check both. Output read after a direct WriteCell or PutText may still be in the
 * buffer, so those tests flush first unless the flush itself is what they check.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineTestAccess.h"
#include "TestHost.h"

namespace quorvel {
namespace {

using testing::Session;

// Keeps each piece of text the engine writes, to see how output is cut.
class PieceHost : public testing::TestHost {
 public:
  std::vector<std::string> pieces;
  // Records the text with its line ends appended as one piece, then forwards the call so that
  // output is still collected as in the base host.
  void WriteOutput(int lineEnds, const std::string& text) override {
    pieces.push_back(text + std::string(static_cast<size_t>(lineEnds), '\n'));
    TestHost::WriteOutput(lineEnds, text);
  }
};

struct WriterFixture : testing::HeapFixture {
  // Writes the term and flushes; gives the text, the completeness in *complete.
  std::string Write(Cell c, bool* complete = nullptr) {
    s.host.output.clear();
    bool ok = e.WriteCell(c);
    if (complete) *complete = ok;
    e.FlushTokens();
    return s.host.output;
  }
};

TEST_F(WriterFixture, AtomicTerms) {
  int32_t v = Var();
  struct Case {
    Cell cell;
    std::string text;
  };
  // Numbers keep the spelling they were made with, as 3.50 shows, and an unbound variable is
  // written as an underscore and its address. Inside a quoted text only the enclosing kind of
  // quote is doubled: it's becomes 'it''s' in single quotes but stays as it is in double quotes.
  std::vector<Case> cases = {
      {Atom("hello"), "hello"},
      {Atom("Hello World"), "Hello World"},
      {Num("3.50"), "3.50"},
      {Nil(), "[]"},
      {Cell{REF, v}, "_" + std::to_string(v)},
      {Str("f", {}), "f()"},
      {Text(DSTR, "say \"hi\""), "\"say \"\"hi\"\"\""},
      {Text(SSTR, "it's"), "'it''s'"},
      {Text(DSTR, "it's"), "\"it's\""},
  };
  for (const Case& c : cases) {
    bool complete = false;
    EXPECT_EQ(Write(c.cell, &complete), c.text);
    EXPECT_TRUE(complete) << c.text;
  }
}

TEST_F(WriterFixture, BoundVariablesAreDereferenced) {
  int32_t x = Var();
  // The chain runs from y to x to the atom, so stopping after one step would not reach a.
  int32_t y = Put(Cell{REF, x});
  e.WriteHeap(x, Atom("a"));
  EXPECT_EQ(Write(Cell{REF, y}), "a");
  EXPECT_EQ(Write(Str("g", {Cell{REF, y}})), "g(a)");
}

TEST_F(WriterFixture, QuoteTextsFlagOff) {
  e.QuoteTexts = false;
  EXPECT_EQ(Write(Text(SSTR, "it's")), "it's");
  EXPECT_EQ(Write(Text(DSTR, "a\"b")), "\"a\"b\"") << "double quotes stay, nothing doubled";
}

TEST_F(WriterFixture, NothingForZeroCellsOrUnknownTags) {
  // The last cell is a functor on its own; it has meaning only as the target of an STR cell. The
  // flag starts as true so that the check proves WriteCell reported false.
  for (Cell c : {Cell{}, Cell{ATOM, 0}, Cell{0, 5}, Cell{END, 3}, Cell{FirstSymbol, 1}}) {
    bool complete = true;
    EXPECT_EQ(Write(c, &complete), "");
    EXPECT_FALSE(complete);
  }
}

TEST_F(WriterFixture, Compounds) {
  EXPECT_EQ(Write(Str("f", {Atom("a"), Str("g", {Num("1"), Atom("b")})})), "f(a, g(1, b))");
  EXPECT_EQ(Write(List({Num("1"), Str("f", {Atom("x")}), List({Atom("a")}, Nil())}, Nil())),
            "[1, f(x), [a]]");
  EXPECT_EQ(Write(Elements(SEQ, {Num("1"), Atom("+"), Num("2")})), "1 + 2");
  EXPECT_EQ(Write(Elements(TUP, {Num("1"), Atom("a")})), "(1, a)");
  EXPECT_EQ(Write(Elements(TUP, {})), "()");
  EXPECT_EQ(Write(Str("f", {Elements(SEQ, {Atom("x"), Atom("is"), Num("2")})})), "f(x is 2)");
}

TEST_F(WriterFixture, ListWithUnboundTail) {
  int32_t t = Var();
  bool complete = false;
  EXPECT_EQ(Write(List({Num("1"), Num("2")}, Cell{REF, t}), &complete),
            "[1, 2|_" + std::to_string(t) + "]");
  EXPECT_TRUE(complete);
}

TEST_F(WriterFixture, ListWithImproperTailIsIncomplete) {
  bool complete = true;
  // A tail that is neither a list, nil nor a variable is left out of the text, so the returned
  // flag is the only sign that x is missing.
  EXPECT_EQ(Write(List({Num("1"), Num("2")}, Atom("x")), &complete), "[1, 2]");
  EXPECT_FALSE(complete);
  // The bad tail does not stop the write: the closing bracket and the second argument still
  // follow.
  EXPECT_EQ(Write(Str("f", {List({Atom("a")}, Num("3")), Atom("b")}), &complete), "f([a], b)");
  EXPECT_FALSE(complete) << "an incomplete argument makes the whole term incomplete";
}

TEST_F(WriterFixture, BuiltinCompilingCapturesWithoutBlankAfterComma) {
  Cell term = Str("f", {Atom("a"), List({Atom("b"), Atom("c")}, Nil()), Elements(TUP, {Num("1"), Num("2")})});
  Cell seq = Elements(SEQ, {Atom("x"), Atom("y")});
  // In this mode the text goes to ClauseTextBuffer instead of the host. The blank after a comma is
  // dropped, but the blanks between sequence elements stay, since x y without one would read as a
  // single word. The two writes run together because nothing separates them.
  e.BuiltinCompiling = true;
  e.WriteCell(term);
  e.WriteCell(seq);
  e.FlushTokens();
  EXPECT_EQ(e.ClauseTextBuffer, "f(a,[b,c],(1,2))x y");
  EXPECT_EQ(s.host.output, "");
}

TEST_F(WriterFixture, CyclicTerms) {
  // X = f(X)
  int32_t x = Var();
  Cell fx = Str("f", {Cell{REF, x}});
  // The variable's own cell is overwritten with the compound, so the argument that refers to x
  // leads back to the compound being written.
  e.WriteHeap(x, fx);
  bool complete = true;
  EXPECT_EQ(Write(Cell{REF, x}, &complete), "f(recursive_occurrence_error)");
  EXPECT_FALSE(complete);
  EXPECT_TRUE(EngineTestAccess::Visited(e).empty());

  // Y = g(Y, Y, a): every occurrence is reported, and the write ends
  int32_t y = Var();
  e.WriteHeap(y, Str("g", {Cell{REF, y}, Cell{REF, y}, Atom("a")}));
  EXPECT_EQ(Write(Cell{REF, y}, &complete),
            "g(recursive_occurrence_error, recursive_occurrence_error, a)");
  EXPECT_FALSE(complete);

  // Z = [Z]
  int32_t z = Var();
  e.WriteHeap(z, List({Cell{REF, z}}, Nil()));
  EXPECT_EQ(Write(Cell{REF, z}, &complete), "[recursive_occurrence_error]");
  EXPECT_FALSE(complete);

  // a shared subterm that is not cyclic is written in full
  Cell shared = Str("h", {Atom("b")});
  // Both arguments point at the same functor cell. A compound counts as recurring only while it is
  // still being written, so its mark must be gone before the second argument starts.
  EXPECT_EQ(Write(Str("p", {shared, shared}), &complete), "p(h(b), h(b))");
  EXPECT_TRUE(complete);
  EXPECT_TRUE(EngineTestAccess::Visited(e).empty());
}

TEST_F(WriterFixture, CyclicListTails) {
  // L = [1, 2|L]
  int32_t l = Var();
  // The cycle runs through the tail instead of an element: after 2 the tail leads back to the
  // first cell, and the marker takes the place of the tail behind the bar.
  e.WriteHeap(l, List({Num("1"), Num("2")}, Cell{REF, l}));
  bool complete = true;
  EXPECT_EQ(Write(Cell{REF, l}, &complete), "[1, 2|recursive_occurrence_error]");
  EXPECT_FALSE(complete);

  // M = [0|T], T = [1, 2|T]: the cycle starts after the first cell
  int32_t t = Var();
  // The element 0 is outside the cycle, so comparing tails with the list's first cell alone would
  // never notice the repetition.
  e.WriteHeap(t, List({Num("1"), Num("2")}, Cell{REF, t}));
  EXPECT_EQ(Write(List({Num("0")}, Cell{REF, t}), &complete), "[0, 1, 2|recursive_occurrence_error]");
  EXPECT_FALSE(complete);
}

TEST_F(WriterFixture, DeepNestingIsWrittenInFull) {
  constexpr int depth = 1000000;
  // f(f(...f(a)...)): each STR cell is the previous functor's argument
  int32_t top = e.H + 1;
  int32_t f = e.RegisterSymbol("f", 1);
  for (int i = 0; i < depth; ++i) {
    // The cell lands at H + 1 and points to H + 2, where the functor goes next. The functor's
    // argument is the cell after that, which is the STR cell of the next round or the final a.
    Put(Cell{STR, e.H + 2});
    Put(Cell{f, 1});
  }
  Put(Atom("a"));
  bool complete = false;
  std::string out = Write(e.ReadHeap(top), &complete);
  EXPECT_TRUE(complete);
  // Each level adds f( and a closing parenthesis, three characters, and the innermost a adds one:
  // 3000001 in all.
  ASSERT_EQ(out.size(), size_t(3 * depth + 1));
  EXPECT_EQ(out.substr(0, 6), "f(f(f(");
  EXPECT_EQ(out.substr(2 * depth - 4, 8), "f(f(a)))");

  // [[[...[a]...]]]
  int32_t first = e.H + 1;
  for (int i = 0; i < depth; ++i) {
    // Each round lays down a head and tail pair: the head points to H + 3, where the next pair
    // begins, and the tail is nil. The pair after the loop holds a, so there are depth + 1 lists
    // and 2 * (depth + 1) + 1 characters.
    Put(Cell{LIST, e.H + 3});
    Put(Cell{NIL, e.H + 1});
  }
  Put(Atom("a"));
  Put(Cell{NIL, e.H + 1});
  out = Write(Cell{LIST, first}, &complete);
  EXPECT_TRUE(complete);
  ASSERT_EQ(out.size(), size_t(2 * depth + 3));
  EXPECT_EQ(out.substr(0, 4), "[[[[");
  EXPECT_EQ(out.substr(depth - 2, 7), "[[[a]]]");
  EXPECT_TRUE(EngineTestAccess::Visited(e).empty());
}

TEST_F(WriterFixture, LongList) {
  constexpr int n = 100000;
  std::vector<Cell> items;
  std::string expected = "[";
  for (int i = 0; i < n; ++i) {
    items.push_back(Num(i % 2 ? "1" : "0"));
    expected += i ? (i % 2 ? ", 1" : ", 0") : "0";
  }
  expected += "]";
  bool complete = false;
  EXPECT_EQ(Write(List(items, Nil()), &complete), expected);
  EXPECT_TRUE(complete);
}

TEST_F(WriterFixture, QuotedTextGoesOutInPiecesOfAtMost32) {
  PieceHost host;
  // A separate engine is needed because the fixture's engine writes to a host that does not keep
  // the pieces.
  TEngine engine{host};
  std::string text(40, 'x');
  text += "'";
  text += std::string(30, 'y');
  int32_t n = engine.NewQuotedString();
  engine.AppendQuotedText(n, text);
  engine.WriteCell(Cell{SSTR, n});
  engine.FlushTokens();
  // With the quote doubled the text has 40 + 2 + 30 = 72 characters, and 74 with the outer quotes,
  // too many for one piece.
  std::string doubled = std::string(40, 'x') + "''" + std::string(30, 'y');
  EXPECT_EQ(host.output, "'" + doubled + "'");
  ASSERT_EQ(host.pieces.size(), 5u);
  for (const auto& p : host.pieces) EXPECT_LE(p.size(), 32u);
}

TEST_F(WriterFixture, TokensAreBufferedUpTo64) {
  // The 64th token fills the buffer and sends everything out without a call to FlushTokens.
  for (int i = 0; i < 63; ++i) e.PutText("x");
  EXPECT_EQ(s.host.output, "") << "63 tokens stay buffered";
  e.PutText("y");
  EXPECT_EQ(s.host.output, std::string(63, 'x') + "y");
  EXPECT_EQ(EngineTestAccess::OutputTokenCount(e), 0);

  s.host.output.clear();
  // The second argument is the number of line ends after the text, and true as the third flushes
  // at once, which also sends out the tokens waiting before it.
  e.PutText("a", 2);
  e.PutToken(OutputToken{OutputToken::Decimal, 42, {}});
  e.PutText("b", 0, true);
  EXPECT_EQ(s.host.output, "a\n\n42b");

  // line ends that overflow the buffer flush on the way
  s.host.output.clear();
  for (int i = 0; i < 60; ++i) e.PutText("z");
  e.PutText("w", 10);
  e.FlushTokens();
  EXPECT_EQ(s.host.output, std::string(60, 'z') + "w" + std::string(10, '\n'));
}

TEST_F(WriterFixture, TupleFlushesAtItsEnd) {
  // Calls WriteCell directly, because the Write helper flushes and would hide whether the tuple
  // did so itself.
  e.WriteCell(Elements(TUP, {Num("1"), Num("2")}));
  EXPECT_EQ(s.host.output, "(1, 2)");
}

TEST_F(WriterFixture, VariableNameTokenStartsALineWithSeveralVariables) {
  EngineTestAccess::QueryVarCount(e) = 1;
  e.PutToken(OutputToken{OutputToken::VariableName, 0, "X"}, 0, true);
  EXPECT_EQ(s.host.output, "X");
  s.host.output.clear();
  EngineTestAccess::QueryVarCount(e) = 2;
  e.PutToken(OutputToken{OutputToken::VariableName, 0, "X"}, 0, true);
  EXPECT_EQ(s.host.output, "\nX");
}

// A host that asks for a stop the way the desktop console does: from its message pump.
class PumpStopHost : public testing::TestHost {
 public:
  TEngine* engine = nullptr;
  int pumps = 0;
  // Asks for a stop from the second pump on. While engine is null the pumps are merely counted.
  void PumpMessages() override {
    if (++pumps >= 2 && engine) engine->RequestStop();
  }
};

// A term of 2^40 leaves in 40 heap frames: writing it would never end, in a directive
// (output discarded) or in an answer, unless the writer lets the host stop it.
TEST(Writer, WritingAHugeSharedTermCanBeStopped) {
  for (const std::string query : {":- d(40, X), print(X).", "?- d(40, X), print(X)."}) {
    testing::BasicSession<PumpStopHost> s;
    s.host.engine = &s.engine;
    // Each step uses Y twice but stores it once, so the heap grows by one frame per level while
    // the written text doubles.
    s.Type({"d(0, z).", "d(N, f(Y, Y)) :- N > 0, M is N - 1, d(M, Y)."});
    s.Type(query);
    // Bounds the text at 16777216 characters, far below the 2^40 leaves. For the directive, whose
    // output is discarded, the real check is that Type returns.
    EXPECT_LT(s.host.output.size(), size_t{1} << 24) << query;
    s.host.output.clear();
    // The count has to climb back up to 2 before a pump asks again. The standing request is then
    // withdrawn, and the small query shows that the clauses and the engine still work.
    s.host.pumps = -1000000;  // no more stops
    s.engine.WithdrawStop();
    s.Type("?- d(1, X).");
    EXPECT_EQ(s.host.output, "\nX = f(z, z)\n** yes\n") << query;
  }
}

TEST_F(WriterFixture, StopRequestAndSilentRunWriteNothing) {
  Cell term = Str("f", {Atom("a")});
  e.RequestStop();
  // A stop and a silent run both write nothing, but they differ in the result: a stop makes the
  // write incomplete, while a silent run still reports the term as complete.
  EXPECT_FALSE(e.WriteCell(term));
  e.PutText("x", 1, true);
  EXPECT_EQ(EngineTestAccess::OutputTokenCount(e), 0);
  EXPECT_EQ(s.host.output, "");

  e.WithdrawStop();
  e.SilentRun = true;
  EXPECT_TRUE(e.WriteCell(term));
  e.FlushTokens();
  EXPECT_EQ(s.host.output, "");
  EXPECT_EQ(EngineTestAccess::OutputTokenCount(e), 0);
}

}  // namespace
}  // namespace quorvel
