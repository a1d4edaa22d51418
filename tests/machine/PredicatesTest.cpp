/*
 * Tests how clauses of a predicate are stored, linked, moved, compared and removed, working on the
 * engine's records and instructions without the console's parser. The fixture lays down clauses by
 * hand and links them into chains of try, retry and trust cells; its chain reader walks the
 * result, checks the links and returns the head atoms, so a test can compare a predicate with a
 * plain list. Two rules run through the tests: the first record of a predicate keeps its place
 * whatever clause it holds, and code addresses must follow when clauses change places. The last
 * test mixes the operations at random against a list model.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "TestHost.h"

namespace quorvel {
namespace {

using testing::Session;

// A blank record has lost its name as well. The record left by removing a lone clause also has
// clause 0, but keeps its name as a functor symbol.
bool IsBlankRecord(const Term& t) { return t.name.empty() && t.arity == 0 && t.clause == 0; }

// For these instructions operand a is a code address, so Add has to shift it to where the clause
// is laid down. Operands of the others, such as a call's, must stay as given.
bool IsAddressOp(uint16_t op) {
  return op == OP_jump || op == OP_mark_or || op == OP_mark_ite || op == OP_try || op == OP_retry;
}

// Holds one engine per test and the helpers to build and inspect chains. Add depends on the exact
// cell layout that Chain reads back, so a change to one needs the same change in the other.
class PredicatesTest : public ::testing::Test {
 protected:
  Session s;
  // Members are initialized in declaration order, so s has to stand before the reference into it.
  TEngine& e = s.engine;

  // Lays a clause down as the front end does: choice cell, allocate, guard jump,
  // get_constant `atom`, `extra`, deallocate_return; then links it into its chain.
  // Address operands in `extra` count from the clause's allocate. Gives the choice cell.
  int32_t Add(const std::string& name, int arity, const std::string& atom,
              const std::vector<Instruction>& extra = {}) {
    int32_t record = 0;
    // The return value is the first record of the chain, while the pointer receives the record
    // made for this clause. They are the same for a lone clause.
    int32_t first = e.RegisterClause(name, arity, &record);
    EXPECT_GT(record, 0);
    // The code top is the last cell written, so the next one is top + 1. With a top of 40 the
    // choice cell is 41, allocate 42, the guard jump 43 and get_constant 44.
    int32_t choice = e.GetCodeTop() + 1;
    // Until a second clause arrives this cell is a plain jump to the allocate behind it. Link
    // later overwrites it with try, retry or trust, which is why the cell is reserved now.
    e.EmitInstruction(MakeInstruction(OP_jump, choice + 1));
    int32_t frame = e.EmitInstruction(MakeInstruction(OP_allocate, 0, 2));
    // The guard jump leads to the next cell, frame + 2, where Chain expects to find the head.
    e.EmitInstruction(MakeInstruction(OP_jump, frame + 2));
    e.EmitInstruction(MakeInstruction(OP_get_constant, e.InternAtom(atom), 1));
    // Each instruction is copied, so shifting it does not change the caller's list. With the
    // allocate at 42, a jump operand of 8 is stored as 50.
    for (Instruction i : extra) {
      if (IsAddressOp(i.op)) i.a += frame;
      e.EmitInstruction(i);
    }
    e.EmitInstruction(MakeInstruction(OP_deallocate_return));
    // The atom doubles as the source text, which lets Chain check that text and code stay together
    // when clauses move.
    e.SetClauseText(record, atom);
    Link(first, choice, frame);
    return choice;
  }

  // Links the newest clause, already registered and laid down, behind the others. The record is
  // counted before its code address is set, so n includes it.
  void Link(int32_t first, int32_t choice, int32_t frame) {
    int32_t n = e.CountClauses(first);
    if (n == 1) {
      // A lone clause needs no choice point and is entered at its allocate, past the choice cell.
      e.SetClauseCode(first, frame);
      return;
    }
    if (n == 2) {
      // The first clause was entered at its allocate until now. Its choice cell lies one before,
      // so that cell becomes try and the entry moves back onto it. This needs the cell before the
      // allocate to be the reserved one.
      int32_t start = e.ClauseCode(first);
      e.StoreInstruction(start - 1, MakeInstruction(OP_try, choice));
      e.SetClauseCode(first, start - 1);
    } else {
      // The clause that was last held a trust. It now has a successor, so it becomes a retry that
      // leads to the new clause's choice cell.
      e.StoreInstruction(e.ClauseCode(e.NthClause(first, n - 1)), MakeInstruction(OP_retry, choice));
    }
    e.SetClauseCode(e.NthClause(first, n), choice);
    // trust marks the end of the alternatives, so it belongs to the newest clause and carries no
    // address.
    e.StoreInstruction(choice, MakeInstruction(OP_trust));
  }

  void AddAll(const std::string& name, const std::vector<std::string>& atoms) {
    for (const auto& a : atoms) Add(name, 1, a);
  }

  // The head atoms of name/arity in chain order, after checking the chain's invariants:
  // clause numbers, next fields, try/retry/trust operands, entry addresses, no stray records.
  std::vector<std::string> Chain(const std::string& name, int arity = 1) {
    std::vector<std::string> atoms;
    int32_t n = 0;
    int32_t first = e.FindPredicate(name, arity, &n);
    // A predicate without clauses gives an empty list, which is how the tests express that it is
    // gone.
    if (!first) {
      EXPECT_EQ(n, 0);
      return atoms;
    }
    std::vector<int32_t> records;
    int32_t r = first;
    for (int k = 1; k <= n; ++k) {
      records.push_back(r);
      const Term& t = e.ReadTerm(r);
      EXPECT_EQ(t.clause, k) << name << " record " << r;
      EXPECT_TRUE(SameName(t.name, name));
      int32_t entry = t.code;
      // With several clauses the record's code is the choice cell and the clause starts one cell
      // later. A lone clause's record leads straight to the start.
      if (n > 1) {
        Instruction choice = e.ReadInstruction(t.code);
        // The instruction follows from the position: four clauses give try, retry, retry, trust.
        uint16_t op = k == 1 ? OP_try : k < n ? OP_retry : OP_trust;
        EXPECT_EQ(choice.op, op) << name << " clause " << k;
        if (k < n) {
          // The link is kept twice, as the next record and as the address in the choice cell. Both
          // must name the same clause, or running the predicate and walking its records would
          // disagree.
          EXPECT_EQ(choice.a, e.ReadTerm(t.next).code) << name << " clause " << k;
        }
        entry = t.code + 1;
      }
      // A removed first clause leaves one jump, straight to the allocate of the clause now first.
      int32_t frame = entry;
      if (e.ReadInstruction(entry).op == OP_jump) frame = e.ReadInstruction(entry).a;
      EXPECT_EQ(e.ReadInstruction(frame).op, OP_allocate) << name << " clause " << k;
      // The head's get_constant stands behind the allocate and the guard jump, hence frame + 2.
      Instruction head = e.ReadInstruction(frame + 2);
      EXPECT_EQ(head.op, OP_get_constant);
      atoms.push_back(e.AtomName(head.a));
      EXPECT_EQ(t.source, e.AtomName(head.a)) << "text travels with its clause";
      if (k == n) {
        EXPECT_EQ(t.next, 0);
      }
      r = t.next;
    }
    // Walking the chain cannot show records that fell out of it, so the table is also searched by
    // name. Chain order need not be table order, so the records are sorted before they are
    // compared.
    std::vector<int32_t> named = e.RecordsNamed(name, arity);
    std::sort(records.begin(), records.end());
    EXPECT_EQ(named, records) << name << ": every record of the name is in the chain";
    // After sorting, the front is the lowest record. It must be the chain's entry, whichever
    // clause now sits in it.
    EXPECT_EQ(records.front(), first) << "the first record is the lowest";
    return atoms;
  }

  using Atoms = std::vector<std::string>;
};

TEST_F(PredicatesTest, SymbolsAndClausesRegister) {
  int32_t f = e.RegisterSymbol("foo", 2);
  EXPECT_EQ(f, FirstSymbol);
  EXPECT_EQ(e.RegisterSymbol("FOO", 2), f) << "names compare without case";
  EXPECT_NE(e.RegisterSymbol("foo", 1), f) << "arity is part of the key";
  const std::string long40(40, 'x');
  int32_t l = e.RegisterSymbol(long40, 0);
  // The first 32 characters match the earlier name apart from case and the yyyy behind them is
  // ignored, so the same record comes back.
  EXPECT_EQ(e.RegisterSymbol(std::string(32, 'X') + "yyyy", 0), l) << "only 32 characters count";
  EXPECT_EQ(e.ReadTerm(l).name, std::string(32, 'x'));

  // CountByName sees the functor symbol, but FindPredicate and FirstClauseCode need a clause and
  // give 0.
  EXPECT_EQ(e.CountByName("foo", 2), 1) << "a functor symbol counts as one";
  EXPECT_EQ(e.CountByName("bar", 2), 0);
  EXPECT_EQ(e.FindPredicate("foo", 2), 0) << "a functor symbol is no predicate";
  EXPECT_EQ(e.FirstClauseCode("foo", 2), 0);

  // The top is saved to show that registering a clause reuses the functor's record instead of
  // adding one.
  int32_t top = e.SymbolTop();
  int32_t made = 0;
  EXPECT_EQ(e.RegisterClause("Foo", 2, &made), f) << "the functor symbol becomes clause 1";
  EXPECT_EQ(made, f);
  EXPECT_EQ(e.SymbolTop(), top);
  EXPECT_EQ(e.ReadTerm(f).clause, 1);
}

TEST_F(PredicatesTest, ClausesLinkIntoChains) {
  int32_t c1 = Add("p", 1, "one");
  int32_t first = e.FindPredicate("p", 1);
  // Add returns the choice cell, so c1 + 1 is the allocate.
  EXPECT_EQ(e.ClauseCode(first), c1 + 1) << "a lone clause is entered at its allocate";
  EXPECT_EQ(e.ReadInstruction(c1).op, OP_jump);

  Add("q", 1, "other");  // interleaved records of another predicate
  Add("P", 1, "two");
  Add("p", 1, "three");
  int32_t count = 0;
  EXPECT_EQ(e.FindPredicate("p", 1, &count), first);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(Chain("p"), (Atoms{"one", "two", "three"}));
  // With more clauses behind it the first one is entered at its choice cell, so the entry has
  // moved from c1 + 1 back to c1.
  EXPECT_EQ(e.ClauseCode(first), c1);
  EXPECT_EQ(e.CountByName("p", 1), 3);
  EXPECT_EQ(e.NthClause(first, 3), e.NthClause(first, 9)) << "NthClause stops at the last";
  int32_t record = 0;
  EXPECT_EQ(e.FirstClauseCode("p", 1, &record), c1);
  EXPECT_EQ(record, first);
  EXPECT_EQ(Chain("q"), (Atoms{"other"}));
}

// Moving the last clause to the front reorders what the records hold, while the first record stays
// the predicate's entry.
TEST_F(PredicatesTest, MoveLastToFrontKeepsTheFirstRecord) {
  // The result is 0 when there is no predicate and 1 otherwise, even if a lone clause leaves
  // nothing to move.
  EXPECT_EQ(e.MoveLastToFront("none", 1), 0);
  Add("one", 1, "a");
  EXPECT_EQ(e.MoveLastToFront("one", 1), 1);
  EXPECT_EQ(Chain("one"), (Atoms{"a"}));

  // The sizes differ in their links: two clauses have no retry, three have one, and with four the
  // second clause is no longer the one before the last.
  for (const Atoms& start : {Atoms{"a", "b"}, Atoms{"a", "b", "c"}, Atoms{"a", "b", "c", "d"}}) {
    SCOPED_TRACE(start.size());
    const std::string name = "m" + std::to_string(start.size());
    AddAll(name, start);
    int32_t first = e.FindPredicate(name, 1);
    EXPECT_EQ(e.MoveLastToFront(name, 1), 1);
    Atoms expected = start;
    // Rotating through reverse iterators takes the last element to the front: a, b, c, d becomes
    // d, a, b, c.
    std::rotate(expected.rbegin(), expected.rbegin() + 1, expected.rend());
    EXPECT_EQ(Chain(name), expected);
    EXPECT_EQ(e.FindPredicate(name, 1), first);
  }
}

TEST_F(PredicatesTest, MoveLastToPositions) {
  // k is the position asked for, result the return value, and after the chain that must remain.
  struct Case {
    int k;
    int result;
    Atoms after;
  };
  const Atoms start{"a", "b", "c", "d"};
  // Positions 1 to 3 of four clauses move the last one there. Position 4, the place it already
  // has, drops it just as 5 and 0 do and gives 0, while a negative k leaves the chain alone and
  // gives 1.
  const std::vector<Case> cases = {
      {1, 1, {"d", "a", "b", "c"}}, {2, 1, {"a", "d", "b", "c"}}, {3, 1, {"a", "b", "d", "c"}},
      {4, 0, {"a", "b", "c"}},      {5, 0, {"a", "b", "c"}},      {0, 0, {"a", "b", "c"}},
      {-1, 1, start},               {-7, 1, start},
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.k);
    // A new name per case keeps the chains apart in the one engine.
    const std::string name = "k" + std::to_string(i++);
    AddAll(name, start);
    int32_t first = e.FindPredicate(name, 1);
    EXPECT_EQ(e.MoveLastTo(c.k, name, 1), c.result);
    EXPECT_EQ(Chain(name), c.after);
    EXPECT_EQ(e.FindPredicate(name, 1), first);
  }
  EXPECT_EQ(e.MoveLastTo(2, "none", 1), 0);
  Add("lone", 1, "a");
  EXPECT_EQ(e.MoveLastTo(-1, "lone", 1), 1);
  EXPECT_EQ(e.MoveLastTo(1, "lone", 1), 1);
  EXPECT_EQ(Chain("lone"), (Atoms{"a"}));
  // For a lone clause 1 and -1 keep it, but 2 is beyond the end, so it is dropped and the
  // predicate is left without clauses.
  EXPECT_EQ(e.MoveLastTo(2, "lone", 1), 0);
  EXPECT_EQ(Chain("lone"), Atoms{});
}

// k counts clauses from 1, and -1 means the last. 0, -2 and a position past the end must refuse
// and leave the chain as it was.
TEST_F(PredicatesTest, RemoveClauseCases) {
  struct Case {
    Atoms start;
    int k;
    bool result;
    Atoms after;
  };
  const std::vector<Case> cases = {
      {{"a", "b"}, 1, true, {"b"}},
      {{"a", "b"}, 2, true, {"a"}},
      {{"a", "b"}, -1, true, {"a"}},
      {{"a", "b"}, 0, false, {"a", "b"}},
      {{"a", "b"}, 3, false, {"a", "b"}},
      {{"a", "b"}, -2, false, {"a", "b"}},
      {{"a", "b", "c"}, 1, true, {"b", "c"}},
      {{"a", "b", "c"}, 2, true, {"a", "c"}},
      {{"a", "b", "c"}, 3, true, {"a", "b"}},
      {{"a", "b", "c", "d"}, 1, true, {"b", "c", "d"}},
      {{"a", "b", "c", "d"}, 2, true, {"a", "c", "d"}},
      {{"a", "b", "c", "d"}, 3, true, {"a", "b", "d"}},
      {{"a", "b", "c", "d"}, -1, true, {"a", "b", "c"}},
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.start.size() << " clauses, k " << c.k);
    const std::string name = "r" + std::to_string(i++);
    AddAll(name, c.start);
    // Looked up before the removal, so the check below shows that removing clause 1 keeps the
    // entry record and moves the next clause into it.
    int32_t first = e.FindPredicate(name, 1);
    EXPECT_EQ(e.RemoveClause(c.k, name, 1), c.result);
    EXPECT_EQ(Chain(name), c.after);
    EXPECT_EQ(e.FindPredicate(name, 1), first);
    // The predicate keeps working: a further clause links in behind the others.
    Add(name, 1, "z");
    // A further clause is linked through the choice cells of the remaining ones, so a wrong cell
    // left by the removal would show here.
    Atoms more = c.after;
    more.push_back("z");
    EXPECT_EQ(Chain(name), more);
  }
  EXPECT_FALSE(e.RemoveClause(1, "none", 1));
  EXPECT_FALSE(e.RemoveClause(-1, "none", 1));
}

// The entry address and the symbol top after removals, for two clauses and for three.
TEST_F(PredicatesTest, RemovingDownToOneClauseEntersAtAllocate) {
  Add("p", 1, "a");
  int32_t b = Add("p", 1, "b");
  int32_t first = e.FindPredicate("p", 1);
  // The two records of p are neighbours at the top of the table, so the top can fall by one when
  // the second is blanked.
  EXPECT_EQ(e.SymbolTop(), first + 1);
  EXPECT_TRUE(e.RemoveClause(1, "p", 1));
  // Clause b now sits in the first record but keeps its code where it was, and as a lone clause it
  // is entered at its allocate, b + 1.
  EXPECT_EQ(e.ClauseCode(first), b + 1);
  EXPECT_EQ(e.ReadInstruction(b + 1).op, OP_allocate);
  EXPECT_EQ(e.SymbolTop(), first) << "the blanked top record is given back";

  int32_t qa = Add("q", 1, "a");
  Add("q", 1, "b");
  int32_t q = e.FindPredicate("q", 1);
  EXPECT_TRUE(e.RemoveClause(2, "q", 1));
  // Removing the second clause takes the first out of its try: the entry goes from the choice cell
  // qa forward to the allocate.
  EXPECT_EQ(e.ClauseCode(q), qa + 1);
  EXPECT_EQ(e.ReadInstruction(qa + 1).op, OP_allocate);
  EXPECT_EQ(e.SymbolTop(), q);

  AddAll("t", {"a", "b", "c"});
  int32_t top = e.SymbolTop();
  EXPECT_TRUE(e.RemoveClause(3, "t", 1));
  EXPECT_EQ(e.SymbolTop(), top - 1);
  AddAll("u", {"a", "b", "c"});
  top = e.SymbolTop();
  EXPECT_TRUE(e.RemoveClause(1, "u", 1));
  EXPECT_EQ(e.SymbolTop(), top) << "only removing the last clause gives the top back";
  // Clause b moved into the first record, so its old one, first + 1, is blank. It lies below the
  // record of c, which is still in use, so the top cannot fall.
  EXPECT_TRUE(IsBlankRecord(e.ReadTerm(e.FindPredicate("u", 1) + 1)));
}

// With no other clause to take its place, the record is turned back into a functor symbol: clause
// number, code and link go to 0, while the name and the old text stay.
TEST_F(PredicatesTest, LoneClauseRemovedLeavesAFunctorSymbol) {
  Add("p", 1, "a");
  int32_t first = e.FindPredicate("p", 1);
  int32_t top = e.SymbolTop();
  EXPECT_TRUE(e.RemoveClause(-1, "p", 1));
  const Term& t = e.ReadTerm(first);
  EXPECT_EQ(t.clause, 0);
  EXPECT_EQ(t.code, 0);
  EXPECT_EQ(t.next, 0);
  EXPECT_EQ(t.name, "p");
  EXPECT_EQ(t.source, "a");
  EXPECT_EQ(e.SymbolTop(), top);
  EXPECT_EQ(e.FindPredicate("p", 1), 0);
  EXPECT_EQ(e.CountByName("p", 1), 1);
  // The record is found again as a symbol, but removing or moving clauses treats the predicate as
  // missing.
  EXPECT_EQ(e.RegisterSymbol("p", 1), first);
  EXPECT_FALSE(e.RemoveClause(1, "p", 1));
  EXPECT_EQ(e.MoveLastToFront("p", 1), 0);

  Add("p", 1, "b");
  EXPECT_EQ(e.FindPredicate("p", 1), first) << "a new clause takes the record back";
  EXPECT_EQ(Chain("p"), (Atoms{"b"}));
}

TEST_F(PredicatesTest, RemovePredicateLeavesOnlyTheFunctor) {
  // Removing a predicate that does not exist still gives 1, and so does the second removal below,
  // when just the functor record is left.
  EXPECT_EQ(e.RemovePredicate("none", 3), 1);
  AddAll("p", {"a", "b", "c"});
  Add("q", 1, "x");
  int32_t first = e.FindPredicate("p", 1);
  EXPECT_EQ(e.RemovePredicate("P", 1), 1);
  EXPECT_EQ(e.FindPredicate("p", 1), 0);
  EXPECT_EQ(e.CountByName("p", 1), 1);
  // Of the three records the first keeps the name as a functor; the others no longer carry it. New
  // clauses then start from that same record.
  EXPECT_EQ(e.RecordsNamed("p", 1), std::vector<int32_t>{first});
  EXPECT_EQ(Chain("q"), (Atoms{"x"}));
  EXPECT_EQ(e.RemovePredicate("p", 1), 1);
  AddAll("p", {"d", "e"});
  EXPECT_EQ(e.FindPredicate("p", 1), first);
  EXPECT_EQ(Chain("p"), (Atoms{"d", "e"}));
}

TEST_F(PredicatesTest, ClearedStoreStartsAtRecordTwelve) {
  AddAll("p", {"a", "b"});
  e.ClearCode(0);
  EXPECT_EQ(e.FindPredicate("p", 1), 0);
  Add("p", 1, "c");
  EXPECT_EQ(e.FindPredicate("p", 1), FirstSymbol);
  EXPECT_EQ(Chain("p"), (Atoms{"c"}));
}

// Links are set by hand to make loops, which the walking functions have to end by themselves.
TEST_F(PredicatesTest, ChainCyclesAreReportedNotFollowed) {
  int32_t r = e.RegisterClause("p", 1);
  // The record's next link is itself. Counting must stop at 1 and NthClause must return the record
  // instead of going round.
  e.SetClauseNext(r, r);
  EXPECT_EQ(e.CountClauses(r), 1);
  EXPECT_EQ(e.NthClause(r, 5), r);
  ASSERT_FALSE(s.host.runErrors.empty());
  EXPECT_EQ(s.host.runErrors.front(), "Run Time Error, predicate registration");
  EXPECT_EQ(s.host.runErrors.front(), MessageText(Msg::PredicateRegistration));
  EXPECT_TRUE(e.Stopped());

  Session other;
  TEngine& o = other.engine;
  int32_t a = o.RegisterClause("q", 1);
  int32_t b = o.RegisterClause("x", 1);
  // This loop runs through the records of two predicates. Its count is checked with an upper
  // bound, but the error must be reported once.
  o.SetClauseNext(a, b);
  o.SetClauseNext(b, a);
  EXPECT_LE(o.CountClauses(a), 3) << "a longer cycle ends too";
  EXPECT_EQ(other.host.runErrors.size(), 1u);
}

TEST_F(PredicatesTest, CompareClausesByCode) {
  // q1 and q2 hold equal text under different indexes, and q3 differs in letter case, so the cases
  // can tell comparing by text from comparing by index.
  int32_t q1 = e.NewQuotedString();
  e.AppendQuotedText(q1, "Text");
  int32_t q2 = e.NewQuotedString();
  e.AppendQuotedText(q2, "Text");
  int32_t q3 = e.NewQuotedString();
  e.AppendQuotedText(q3, "TEXT");
  struct Case {
    const char* what;
    std::string atom1, atom2;
    std::vector<Instruction> code1, code2;
    int same;
  };
  const Instruction markOr = MakeInstruction(OP_mark_or, 7), unmark = MakeInstruction(OP_unmark), cut = MakeInstruction(OP_cut);
  // The two clauses lie at different addresses, so the equal disjunctions have different stored
  // jump targets and still must match: targets compare relative to the clause. Strings compare by
  // exact text, single-quoted ones too. Operand b of set_variable and both operands of cut do not
  // count, but the register of a string instruction does.
  const std::vector<Case> cases = {
      {"same head", "a", "A", {}, {}, 1},
      {"other atom", "a", "b", {}, {}, 0},
      {"disjunction", "a", "a",
       {markOr, MakeInstruction(OP_call, 20, 1), MakeInstruction(OP_jump, 8), unmark, MakeInstruction(OP_call, 21, 1), cut},
       {markOr, MakeInstruction(OP_call, 20, 1), MakeInstruction(OP_jump, 8), unmark, MakeInstruction(OP_call, 21, 1), cut}, 1},
      {"other branch target", "a", "a", {MakeInstruction(OP_mark_ite, 5), unmark}, {MakeInstruction(OP_mark_ite, 4), unmark}, 0},
      {"other call arity", "a", "a", {MakeInstruction(OP_call, 20, 1)}, {MakeInstruction(OP_call, 20, 2)}, 0},
      {"extra goal", "a", "a", {MakeInstruction(OP_call, 20, 1)}, {}, 0},
      {"same string text", "a", "a", {MakeInstruction(OP_get_dstring, q1, 2)}, {MakeInstruction(OP_get_dstring, q2, 2)}, 1},
      {"string case", "a", "a", {MakeInstruction(OP_get_sstring, q1, 2)}, {MakeInstruction(OP_get_sstring, q3, 2)}, 0},
      {"string register", "a", "a", {MakeInstruction(OP_put_dstring, q1, 2)}, {MakeInstruction(OP_put_dstring, q2, 3)}, 0},
      {"string kind", "a", "a", {MakeInstruction(OP_unify_string, q1, 2)}, {MakeInstruction(OP_unify_string, q2, 1)}, 0},
      {"set_variable b", "a", "a", {MakeInstruction(OP_set_variable, 4, 1)}, {MakeInstruction(OP_set_variable, 4, 2)}, 1},
      {"set_variable a", "a", "a", {MakeInstruction(OP_set_variable, 4)}, {MakeInstruction(OP_set_variable, 5)}, 0},
      {"cut", "a", "a", {MakeInstruction(OP_cut, 0, 3)}, {MakeInstruction(OP_cut, 9, 4)}, 1},
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = "c" + std::to_string(i++);
    int32_t x = Add(name, 1, c.atom1, c.code1);
    int32_t y = Add(name, 1, c.atom2, c.code2);
    EXPECT_EQ(e.CompareClauses(x, y), c.same);
    // The comparison must not depend on which clause comes first.
    EXPECT_EQ(e.CompareClauses(y, x), c.same);
  }
}

TEST_F(PredicatesTest, CompareClausesNeedsWholeClauses) {
  int32_t x = Add("p", 1, "a");
  int32_t y = Add("p", 1, "a");
  // A different frame size.
  int32_t z = Add("p", 1, "a");
  // z is the choice cell, so z + 1 is the allocate. Its second operand goes from 2 to 5 while the
  // rest stays identical.
  e.StoreInstruction(z + 1, MakeInstruction(OP_allocate, 0, 5));
  EXPECT_EQ(e.CompareClauses(x, z), 0);
  EXPECT_EQ(e.CompareClauses(x, y), 1);
  // CompareClauses takes a choice cell and expects the allocate behind it. From x - 1 the next
  // cell is x itself, a choice instruction.
  EXPECT_EQ(e.CompareClauses(x, x - 1), 0) << "must start at an allocate";
  // Code that runs to the code top without deallocate_return.
  int32_t open = e.GetCodeTop() + 1;
  e.EmitInstruction(MakeInstruction(OP_trust));
  e.EmitInstruction(MakeInstruction(OP_allocate, 0, 2));
  e.EmitInstruction(MakeInstruction(OP_jump, open + 3));
  e.EmitInstruction(MakeInstruction(OP_get_constant, e.InternAtom("a"), 1));
  EXPECT_EQ(e.CompareClauses(x, open), 0);
  EXPECT_EQ(e.CompareClauses(open, x), 0);
}

TEST_F(PredicatesTest, CompareFollowsTheEntryJumpOfARemovedFirstClause) {
  AddAll("p", {"a", "b", "c"});
  // Clause b takes over the first record, whose entry now reaches b's allocate through a jump.
  EXPECT_TRUE(e.RemoveClause(1, "p", 1));
  int32_t first = e.FindPredicate("p", 1);
  int32_t twin = Add("p", 1, "b");
  // One side goes through that jump and the other starts directly at its allocate, yet they must
  // compare equal. RetractDuplicate then removes both, which leaves c.
  EXPECT_EQ(e.CompareClauses(e.ClauseCode(first), twin), 1);
  EXPECT_EQ(e.RetractDuplicate("p", 1), 1);
  EXPECT_EQ(Chain("p"), (Atoms{"c"}));
}

TEST_F(PredicatesTest, DuplicatesOfTheNewestClause) {
  EXPECT_EQ(e.RetractDuplicate("none", 1), 0);
  // -5 is a value no position can have, so finding it unchanged shows that the output is not
  // written without a match.
  int position = -5;
  EXPECT_EQ(e.FindDuplicate("none", 1, &position), 0);
  EXPECT_EQ(position, -5);

  // The newest clause is the last b and its first match stands at 2. Removing both turns a, b, c,
  // b, b into a, c, b.
  AddAll("p", {"a", "b", "c", "b", "b"});
  EXPECT_EQ(e.RetractDuplicate("p", 1), 1);
  EXPECT_EQ(Chain("p"), (Atoms{"a", "c", "b"})) << "the first identical clause and the newest go";
  // x has no earlier twin, so the result is 0, but the newest clause is removed all the same.
  Add("p", 1, "x");
  EXPECT_EQ(e.RetractDuplicate("p", 1), 0);
  EXPECT_EQ(Chain("p"), (Atoms{"a", "c", "b"}));

  Add("p", 1, "b");
  EXPECT_EQ(e.FindDuplicate("p", 1, &position), 1);
  // b is the third clause of a, c, b. Unlike RetractDuplicate, FindDuplicate leaves the match in
  // place and takes away just the newest clause.
  EXPECT_EQ(position, 3);
  EXPECT_EQ(Chain("p"), (Atoms{"a", "c", "b"}));
  Add("p", 1, "y");
  position = -5;
  EXPECT_EQ(e.FindDuplicate("p", 1, &position), 0);
  EXPECT_EQ(position, -5);
  EXPECT_EQ(Chain("p"), (Atoms{"a", "c", "b"}));

  AddAll("two", {"a", "a"});
  EXPECT_EQ(e.RetractDuplicate("two", 1), 1);
  EXPECT_EQ(Chain("two"), Atoms{});
  Add("one", 1, "a");
  // A lone clause has nothing before it to match, yet it is still the newest and goes, which
  // leaves no predicate.
  EXPECT_EQ(e.RetractDuplicate("one", 1), 0);
  EXPECT_EQ(e.FindPredicate("one", 1), 0);
  Add("one", 1, "a");
  EXPECT_EQ(e.FindDuplicate("one", 1, &position), 0);
  EXPECT_EQ(e.FindPredicate("one", 1), 0);
}

// Random mixes of every operation against a list model, on two interleaved predicates.
TEST_F(PredicatesTest, RandomOperationsKeepTheChainsSound) {
  // The fixed seed repeats the same sequence, so a failing step can be reached again.
  std::mt19937 random(20240611);
  const std::vector<std::string> names{"p", "q"};
  std::vector<Atoms> model(2);
  // 0 means that the predicate has not had a clause yet.
  std::vector<int32_t> firstRecord(2, 0);
  const Atoms pool{"a", "b", "c", "d", "e"};
  for (int step = 0; step < 3000; ++step) {
    int which = static_cast<int>(random() % 2);
    const std::string& name = names[which];
    Atoms& m = model[which];
    int n = static_cast<int>(m.size());
    // k runs from -2 to n + 1, so it reaches past both ends: with three clauses it lies between -2
    // and 4.
    int k = static_cast<int>(random() % (n + 4)) - 2;
    int op = static_cast<int>(random() % 8);
    SCOPED_TRACE(::testing::Message() << "step " << step << " " << name << " op " << op << " k "
                                      << k << " n " << n);
    e.LazyNumbering = step % 3 == 0;  // as inside a query: numbers follow at the flush
    switch (op) {
      // Three of the eight draws add a clause, to balance the operations that remove one.
      case 0:
      case 1:
      case 2: {
        const std::string& atom = pool[random() % pool.size()];
        Add(name, 1, atom);
        m.push_back(atom);
        break;
      }
      case 3: {
        int expected = n == 0 ? 0 : 1;
        if (n > 1) std::rotate(m.rbegin(), m.rbegin() + 1, m.rend());
        ASSERT_EQ(e.MoveLastToFront(name, 1), expected);
        break;
      }
      case 4: {
        int expected;
        // k == 1 is tested first because a lone clause stays put there. Further down, k >= n would
        // take it for a position past the end and drop it.
        if (k == 1) {
          expected = n == 0 ? 0 : 1;
          if (n > 1) std::rotate(m.rbegin(), m.rbegin() + 1, m.rend());
        } else if (n == 0) {
          expected = 0;
        } else if (k == 0 || k >= n) {
          m.pop_back();
          expected = 0;
        } else if (k < 0 || n == 1) {
          expected = 1;
        } else {
          // The last clause becomes the k-th: with k 3, a, b, c, d, e becomes a, b, e, c, d.
          std::string last = m.back();
          m.pop_back();
          m.insert(m.begin() + (k - 1), last);
          expected = 1;
        }
        ASSERT_EQ(e.MoveLastTo(k, name, 1), expected);
        break;
      }
      case 5: {
        // Just -1 stands for the last clause. -2 stays as it is and fails the range check.
        int at = k == -1 ? n : k;
        bool expected = n > 0 && at >= 1 && at <= n;
        if (expected) m.erase(m.begin() + (at - 1));
        ASSERT_EQ(e.RemoveClause(k, name, 1), expected);
        break;
      }
      case 6:
      case 7: {
        int match = 0;
        // match is the position, counted from 1, of the first clause equal to the newest. The
        // newest itself is left out, and 0 means none.
        for (int i = 0; i + 1 < n && !match; ++i)
          if (m[i] == m.back()) match = i + 1;
        int position = 0;
        if (op == 6) {
          // The match lies before the newest, so erasing it leaves the newest last for pop_back.
          if (match) m.erase(m.begin() + (match - 1));
          if (n) m.pop_back();
          ASSERT_EQ(e.RetractDuplicate(name, 1), match ? 1 : 0);
        } else {
          if (n) m.pop_back();
          ASSERT_EQ(e.FindDuplicate(name, 1, &position), match ? 1 : 0);
          if (match) {
            ASSERT_EQ(position, match);
          }
        }
        break;
      }
    }
    // Chain checks the clause numbers, so numbering put off during the step has to be brought up
    // to date first.
    e.LazyNumbering = false;
    e.FlushNumbering();
    ASSERT_EQ(Chain(name), m);
    int32_t first = e.FindPredicate(name, 1);
    if (!m.empty()) {
      // The record is noted once and kept even when the predicate becomes empty, so clauses added
      // later must start from the same record.
      if (!firstRecord[which]) firstRecord[which] = first;
      ASSERT_EQ(first, firstRecord[which]) << "the first record never changes";
    }
    // The checks inside Chain record a failure without leaving the test. Stopping here keeps one
    // broken step from being reported again by those after it.
    if (::testing::Test::HasFailure()) break;
  }
  EXPECT_TRUE(s.host.runErrors.empty());
}

}  // namespace
}  // namespace quorvel
