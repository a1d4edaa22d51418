/*
 * Calls the engine's storage primitives directly, mostly without a program: heap cells, frame
 * writes, dereferencing, sequence splicing, quoted strings, the atom, number and symbol tables,
 * the input line queue and the code store. Faults are observed through the host's recorded run
 * errors and the engine's stopped flag, so a test that provokes several clears both in between.
 * The last test types clauses and queries instead, to check that execution follows changes made to
 * stored code.
 */
#include <gtest/gtest.h>

#include <functional>

#include "TestHost.h"

namespace quorvel {
namespace {

using testing::Session;

TEST(MachineStore, HeapReadsAndPages) {
  Session s;
  Cell into{ATOM, 7};
  s.engine.ReadHeap(0, into);
  EXPECT_EQ(into, (Cell{ATOM, 7})) << "address 0 leaves the destination unchanged";
  // H is the address of the last cell pushed, 0 when the heap is empty, and reading above it gives
  // END 0.
  EXPECT_EQ(s.engine.ReadHeap(s.engine.H + 1), (Cell{END, 0}));

  ASSERT_TRUE(s.engine.PushHeap(Cell{ATOM, 1}));
  EXPECT_EQ(s.engine.H, 1);
  // Each cell from 2 on holds its own address, so one stored in the wrong place would show. The
  // reads below lie on both sides of 32768.
  for (int i = 2; i < 32768; ++i) s.engine.PushHeap(Cell{NUM, i});
  EXPECT_EQ(s.engine.ReadHeap(32767), (Cell{NUM, 32767}));
  s.engine.PushHeap(Cell{NUM, 32768});
  EXPECT_EQ(s.engine.ReadHeap(32768), (Cell{NUM, 32768}));
  EXPECT_EQ(s.engine.ReadHeap(32769), (Cell{END, 0}));

  s.engine.ResetMachine();
  EXPECT_EQ(s.engine.H, 0);
  EXPECT_EQ(s.engine.ReadHeap(1), (Cell{END, 0}));
}

TEST(MachineStore, FrameWritesPastTheLimitStopTheRun) {
  Session s;
  // FrameLimit - 1 is the last address accepted and FrameLimit itself the first refused.
  s.engine.WriteFrame(FrameLimit - 1, Cell{ATOM, 1});
  EXPECT_TRUE(s.host.runErrors.empty());
  s.engine.WriteFrame(FrameLimit, Cell{ATOM, 1});
  EXPECT_EQ(s.host.runErrors, (std::vector<std::string>{"-- Heap-Stack Overflow --"}));
  EXPECT_TRUE(s.engine.Stopped());
}

// A REF cell holding its own address is an unbound variable and ends the chain: 3 leads to 2, 2 to
// 1, and 1 to itself.
TEST(MachineStore, DerefFollowsBoundVariables) {
  Session s;
  s.engine.PushHeap(Cell{REF, 1});  // unbound
  s.engine.PushHeap(Cell{REF, 1});  // bound to 1
  s.engine.PushHeap(Cell{REF, 2});  // bound to 2
  EXPECT_EQ(s.engine.Deref(3), 1);
  EXPECT_EQ(s.engine.DerefCell(Cell{REF, 3}), (Cell{REF, 1}));
}

TEST(MachineStore, SplicingNestedSequences) {
  Session s;
  // [a, [b, c], d] with the inner sequence nested by its SEQ cell: a, b, c, d
  s.engine.PushHeap(Cell{ATOM, 1});   // 1
  // SEQ holds the address of the nested sequence's first cell, and END the element count of its
  // own sequence: 3 for the outer one, where the nested sequence counts as one element, and 2 for
  // the inner.
  s.engine.PushHeap(Cell{SEQ, 5});    // 2
  s.engine.PushHeap(Cell{ATOM, 4});   // 3
  s.engine.PushHeap(Cell{END, 3});    // 4
  s.engine.PushHeap(Cell{ATOM, 2});   // 5
  s.engine.PushHeap(Cell{ATOM, 3});   // 6
  s.engine.PushHeap(Cell{END, 2});    // 7
  int32_t count = 0, top = s.engine.H;
  ASSERT_TRUE(s.engine.SpliceSequence(1, top, count));
  EXPECT_EQ(count, 4);
  // The flat copy is written just above top: with 7 cells pushed, the four elements land at 8
  // through 11.
  for (int32_t k = 0; k < 4; ++k) EXPECT_EQ(s.engine.ReadHeap(top + 1 + k), (Cell{ATOM, k + 1}));
  // Splicing uses the unification stack, as the overflow message below shows, and must leave it
  // empty on success and on failure alike.
  EXPECT_TRUE(s.engine.UnifyEmpty());

  // a sequence whose first element is itself: a stack message, not a walk without end
  s.engine.ResetMachine();
  s.engine.Limits.unify = 1000;
  // Cell 1 points at address 1, so going into the nested sequence meets the same cell again until
  // the lowered limit ends it.
  s.engine.PushHeap(Cell{SEQ, 1});
  s.engine.PushHeap(Cell{END, 1});
  count = 0;
  EXPECT_FALSE(s.engine.SpliceSequence(1, s.engine.H, count));
  EXPECT_EQ(count, 0);
  EXPECT_EQ(s.host.runErrors, (std::vector<std::string>{"-- Unification Stack Overflow --"}));
  EXPECT_TRUE(s.engine.UnifyEmpty());
}

TEST(MachineStore, QuotedStringLimit) {
  Session s;
  // Indexes are handed out from 1 without gaps, which leaves 0 free to mean failure.
  for (int i = 1; i <= 65525; ++i) ASSERT_EQ(s.engine.NewQuotedString(), i);
  EXPECT_TRUE(s.host.runErrors.empty());
  EXPECT_EQ(s.engine.NewQuotedString(), 0);
  ASSERT_EQ(s.host.runErrors.size(), 1u);
  EXPECT_EQ(s.host.runErrors[0], "-- Too many quoted strings --");
  EXPECT_TRUE(s.engine.Stopped());
}

TEST(MachineStore, QuotedStringErrorsAndComparison) {
  Session s;
  int abc = s.engine.NewQuotedString();
  s.engine.AppendQuotedText(abc, "abc");
  int upper = s.engine.NewQuotedString();
  s.engine.AppendQuotedText(upper, "ABC");
  EXPECT_EQ(s.engine.CompareQuoted(abc, upper, false), 0) << "single-quoted texts ignore case";
  EXPECT_NE(s.engine.CompareQuoted(abc, upper, true), 0) << "double-quoted texts compare exactly";
  EXPECT_EQ(s.engine.QuotedChar(abc, 2), 'b');

  // Position 4 is one past the three characters of abc, and index 9 was not handed out, as just
  // two strings exist.
  const std::vector<std::pair<std::function<void()>, std::string>> faults = {
      {[&] { s.engine.QuotedChar(abc, 4); }, "-- Runtime Error : incorrect quoted string position --"},
      {[&] { s.engine.QuotedLength(9); }, "-- Runtime Error : incorrect quoted string index --"},
      {[&] { s.engine.AppendQuotedText(9, "x"); }, "-- Runtime Error : incorrect quoted string --"},
  };
  for (const auto& [fault, message] : faults) {
    // The flag and the messages are cleared first, so the single message counted below belongs to
    // this fault.
    s.engine.ClearStopped();
    s.host.runErrors.clear();
    fault();
    ASSERT_EQ(s.host.runErrors.size(), 1u);
    EXPECT_EQ(s.host.runErrors[0], message);
  }
}

TEST(MachineStore, AtomsNumbersAndSymbols) {
  Session s;
  int a = s.engine.InternAtom("foo");
  EXPECT_EQ(s.engine.InternAtom("FOO"), a) << "atoms compare without letter case";
  EXPECT_EQ(s.engine.AtomName(a), "foo");
  // Atom names count up to 32 characters, so the 40-character name and its first 32 give one atom.
  EXPECT_EQ(s.engine.InternAtom(std::string(40, 'x')), s.engine.InternAtom(std::string(32, 'x')));

  int one = s.engine.InternNumber("1");
  EXPECT_NE(s.engine.InternNumber("1.0"), one) << "numbers intern by exact text";
  EXPECT_EQ(s.engine.NumberValue(s.engine.InternNumber("2.5e3")), 2500.0);

  s.engine.ClearCode(0);
  EXPECT_EQ(s.engine.AtomCount(), 0);
  EXPECT_EQ(s.engine.RegisterClause("p", 1), 12) << "the first record after clearing is 12";
  // P/1 finds the clause record just made for p/1, while another arity takes the next record.
  EXPECT_EQ(s.engine.RegisterSymbol("P", 1), 12);
  EXPECT_EQ(s.engine.RegisterSymbol("p", 2), 13);
}

TEST(MachineStore, SplitLongLines) {
  struct Case {
    std::string line;
    std::vector<size_t> pieces;
  };
  // Index 149 is the 150th character, so a cut behind the "," would give 150. The ";" at index 119
  // wins and gives 120, leaving 180.
  std::string breaks(300, 'a');
  breaks[149] = ',';
  breaks[119] = ';';
  // The "}" at index 109 ends a piece of 110. The remaining 190 characters still contain the ";"
  // but are short enough to stay whole.
  std::string brace(300, 'a');
  brace[179] = ';';
  brace[109] = '}';
  const Case cases[] = {
      {breaks, {120, 180}},                 // ";" beats a later ","
      {brace, {110, 190}},                  // "}" beats everything
      {std::string(400, 'a'), {200, 200}},  // no break character: 200 at a time
      {std::string(254, 'a'), {254}},       // short enough already
  };
  for (const auto& c : cases) {
    Session s;
    s.engine.QueueLine(c.line);
    s.engine.QueueLine("next");
    s.engine.SplitLongLines();
    std::vector<size_t> sizes;
    for (const auto& l : s.engine.InputLines()) sizes.push_back(l.size());
    // The 4 is the queued "next", which must still come after the pieces of the line before it.
    auto expected = c.pieces;
    expected.push_back(4);
    EXPECT_EQ(sizes, expected);
  }
}

TEST(MachineStore, ResetAfterQueryDropsQueryCode) {
  Session s;
  s.engine.EmitInstruction(MakeInstruction(OP_jump, 2));  // a stored clause's cell
  int32_t top = s.engine.GetCodeTop();
  // This cell is taken before the query start is set, yet the reset has to drop it too, since the
  // top must return to the value saved above.
  s.engine.NextCodeAddress();                 // query choice cell
  s.engine.SetQueryStart(s.engine.NextCodeAddress());
  s.engine.BeginQuery();
  s.engine.SetQueryEnd(s.engine.GetCodeTop());
  s.engine.EmitInstruction(MakeInstruction(OP_answer));
  s.engine.EmitInstruction(Instruction{});
  s.engine.ResetAfterQuery();
  EXPECT_EQ(s.engine.GetCodeTop(), top);
  // No BeginQuery precedes this cell, so the second reset must leave it in place.
  s.engine.EmitInstruction(MakeInstruction(OP_jump, 3));
  s.engine.ResetAfterQuery();
  EXPECT_EQ(s.engine.GetCodeTop(), top + 1) << "only a query's own code is dropped, once";
}

// The run loop steps through the code store cell by cell, running the compiler's jumps between
// a clause's parts: each way code is written (linking clauses, assert and retract during a query,
// a query's own code dropped after it, emptying the store) leaves runs that follow it.
TEST(MachineStore, RunsFollowEveryCodeChange) {
  Session s;
  // p(2) succeeds twice, through q(2) and through r, but p(3) once, because the if-then-else stays
  // with the branch that q(3) chose. Hence 1, 2, 2, 3.
  s.Type({"p(1).", "p(2) :- q(2) ; r.", "p(3) :- (q(3) -> r ; true).", "q(X) :- X > 1.", "r."});
  s.Type("?- p(X), print(X), nl, fail.");
  EXPECT_EQ(s.host.output, "1\n2\n2\n3\n\n** no\n");
  // p(5) matches no clause, so the query searches the chain it has just changed before true lets
  // it succeed.
  s.Type("?- assert(p(4)), asserta(p(0)), retract(p(1)), (p(5) ; true).");
  s.host.output.clear();
  s.Type("?- p(X), print(X), nl, fail.");
  EXPECT_EQ(s.host.output, "0\n2\n2\n3\n4\n\n** no\n");
  s.Type("clear.");
  s.host.output.clear();
  // The second branch of t fails, so the next answer comes from the query's own alternative.
  s.Type({"t(a) :- true ; fail.", "?- t(X) ; X = b."});
  EXPECT_EQ(s.host.output, "\nX = a\n** yes\n\nX = b\n** yes\n");
}

}  // namespace
}  // namespace quorvel
