/*
 * Checks operators at three levels: the table that stores them, the parser that turns a flat run
 * of heap cells into a tree, and op/3 as typed in a query. Table entries are known by index, and
 * index 0 stands for no entry, so a failed lookup and a refused addition both give 0. The parser
 * tests build cells through a heap fixture and inspect the nodes, with errors collected by the
 * host. The declaration tests run whole queries in a session, then compare the console text and
 * read the same session's table back.
 */
#include <gtest/gtest.h>

#include <vector>

#include "TestHost.h"
#include "builtins/Operators.h"

namespace quorvel {
namespace {

using testing::Session;

TEST(OperatorsTable, PredefinedEntriesAndLookup) {
  OperatorTable t;
  // the dialect's 19 entries, then the standard arithmetic operators
  EXPECT_EQ(t.Count(), 29);
  EXPECT_EQ(t.PredefinedCount(), 29);
  // Index 0 is the empty entry, so the dialect's entries fill 1 to 19 and the first arithmetic
  // addition lands on 20.
  EXPECT_EQ(t.Lookup("//", 2), 20);
  // Arity 0 places no limit on the match, so the unary entry is found without knowing its arity.
  EXPECT_EQ(t.Entry(t.Lookup("\\", 0)).arity, 1);
  EXPECT_EQ(t.Lookup("+", 2), OperatorTable::Plus);
  EXPECT_EQ(t.Lookup("-", 1), OperatorTable::UnaryMinus);
  EXPECT_EQ(t.Lookup("-", 0), OperatorTable::Minus) << "any arity: the first entry";
  EXPECT_EQ(t.Lookup("MoD", -1), OperatorTable::Mod) << "letter case is ignored";
  // An arity that is given must match: mod exists only with two operands, so asking for one finds
  // nothing.
  EXPECT_EQ(t.Lookup("mod", 1), 0);
  EXPECT_EQ(t.Lookup("val", 0), OperatorTable::Val);
  EXPECT_EQ(t.Lookup("foo", 0), 0);
  const OperatorEntry& mod = t.Entry(OperatorTable::Mod);
  EXPECT_EQ(mod.precedence, 300);
  // x demands an operand of lower precedence than the operator, y also admits an equal one. With x
  // on both sides mod cannot be chained, while the y on the left of Times lets a * b * c group to
  // the left.
  EXPECT_EQ(mod.left, 'x');
  EXPECT_EQ(mod.right, 'x');
  EXPECT_EQ(t.Entry(OperatorTable::Sqrt).kind, OperatorEntry::Function);
  EXPECT_EQ(t.Entry(OperatorTable::Times).left, 'y');
  EXPECT_EQ(t.Entry(0).kind, OperatorEntry::Empty);
  // An index past the last entry yields the empty entry as well, so callers can pass any lookup
  // result to Entry.
  EXPECT_EQ(t.Entry(99).kind, OperatorEntry::Empty);
}

TEST(OperatorsTable, AddAppendsAndTheFirstEntryWins) {
  OperatorTable t;
  const int n = t.PredefinedCount();
  // Add returns the index of the new entry. A second + is stored, but lookup still stops at the
  // earlier one.
  EXPECT_EQ(t.Add({OperatorEntry::Operator, "+", 2, 100, 'y', 'x'}), n + 1);
  EXPECT_EQ(t.Lookup("+", 2), OperatorTable::Plus);
  EXPECT_EQ(t.Add({OperatorEntry::Operator, "foo", 2, 700, 'x', 'x'}), n + 2);
  EXPECT_EQ(t.Lookup("FOO", 0), n + 2);
  while (t.Count() < OperatorTable::MaxEntries) t.Add({OperatorEntry::Operator, "bar", 1, 10, 0, 'y'});
  EXPECT_EQ(t.Add({OperatorEntry::Operator, "baz", 1, 10, 0, 'y'}), 0) << "the table is full";
  // Reset drops what was added and keeps the predefined entries.
  t.Reset();
  EXPECT_EQ(t.Count(), n);
  EXPECT_EQ(t.Lookup("foo", 0), 0);
}

// Operator sequences laid out on the heap of a fresh session.
struct OperatorsParse : testing::HeapFixture {
  // The default limit of 1200 is the highest precedence op/3 stores, so it excludes no operator; a
  // smaller max restricts what may be principal.
  ExpressionNode Parse(const std::vector<Cell>& items, int max = 1200) {
    return ParseExpression(e, Cells(items), static_cast<int>(items.size()), max);
  }
  std::string Name(const ExpressionNode& n) { return e.AtomName(n.cell.value); }
  std::vector<std::string> Errors() { return s.host.runErrors; }
  // Counts over the whole tree, since the error leaf may sit below the root. The tag is tested
  // before Name is called because only an ATOM cell's value is an atom number.
  int ErrorLeaves(const ExpressionNode& n) {
    int count = n.kind == ExpressionNode::Leaf && n.cell.tag == ATOM && Name(n) == "operator_error";
    for (const ExpressionNode& child : n.children) count += ErrorLeaves(child);
    return count;
  }
};

TEST_F(OperatorsParse, RightmostOfEqualPrecedenceIsPrincipal) {
  // The second minus must become the root: (7 - 2) - 1 is 4, whereas grouping to the right would
  // give 6.
  ExpressionNode root = Parse({Num("7"), Atom("-"), Num("2"), Atom("-"), Num("1")});
  ASSERT_EQ(root.kind, ExpressionNode::OperatorNode);
  EXPECT_EQ(root.op, OperatorTable::Minus);
  ASSERT_EQ(root.children.size(), 2u);
  EXPECT_EQ(root.children[0].kind, ExpressionNode::OperatorNode) << "7 - 2 groups to the left";
  EXPECT_EQ(root.children[1].cell, Num("1"));
  EXPECT_TRUE(Errors().empty());
}

TEST_F(OperatorsParse, LeadingSignIsUnary) {
  // The sign binds tighter than the sum, so this is (-3) + 4 and the root is the plus, not the
  // minus.
  ExpressionNode root = Parse({Atom("-"), Num("3"), Atom("+"), Num("4")});
  ASSERT_EQ(root.op, OperatorTable::Plus);
  const ExpressionNode& sign = root.children[0];
  EXPECT_EQ(sign.kind, ExpressionNode::OperatorNode);
  EXPECT_EQ(sign.op, OperatorTable::UnaryMinus);
  EXPECT_TRUE(sign.prefix);
  ASSERT_EQ(sign.children.size(), 1u);
  EXPECT_EQ(sign.children[0].cell, Num("3"));
}

TEST_F(OperatorsParse, ErrorsGiveOperatorErrorLeaf) {
  struct Case {
    std::vector<Cell> cells;
    const char* message;
  };
  // In 7 mod 3 mod 2 the rightmost mod is principal and its left operand is itself a mod of
  // precedence 300, which x does not admit. In the other cases an operator lacks an operand or
  // stands where it cannot join its neighbours.
  const Case cases[] = {
      {{Num("5"), Atom("-"), Atom("-"), Num("2")}, "-- binary operator - has no operand --"},
      {{Num("7"), Atom("mod"), Num("3"), Atom("mod"), Num("2")}, "-- Operator mod precedence error --"},
      {{Atom("*"), Num("2")}, "-- binary operator * has no operand --"},
      {{Num("1"), Atom("sin"), Num("2")}, "-- Operator precedence error --"},
  };
  for (const Case& c : cases) {
    // The cases share one engine, so the stopped state and the messages of the previous case have
    // to go first; the check below expects exactly one message.
    e.ClearStopped();
    s.host.runErrors.clear();
    EXPECT_EQ(ErrorLeaves(Parse(c.cells)), 1) << c.message;
    EXPECT_EQ(Errors(), std::vector<std::string>{c.message});
  }
}

TEST_F(OperatorsParse, LoneOperatorAtomIsALeaf) {
  for (const char* name : {"*", "mod", "-", "sin"}) {
    // A single cell has no operands to join, so it is neither an error nor subject to the limit:
    // mod, at 300, passes with a max of 100.
    ExpressionNode root = Parse({Atom(name)}, 100);
    EXPECT_EQ(root.kind, ExpressionNode::Leaf) << name;
    EXPECT_EQ(Name(root), name);
  }
  EXPECT_TRUE(Errors().empty());
}

TEST_F(OperatorsParse, TermsOfOneCell) {
  // val keeps its argument unparsed; other functors have their arguments parsed
  int32_t sum = Cells({Atom("a"), Atom("+"), Num("1")});
  for (const char* functor : {"val", "f"}) {
    // The functor cell holds the symbol and the arity, and the argument has to be the next cell
    // put, because the STR cell points at the functor alone.
    int32_t f = Put(Cell{e.RegisterSymbol(functor, 1), 1});
    Put(Cell{SEQ, sum});
    ExpressionNode root = ParseExpression(e, Put(Cell{STR, f}), 1, 1200);
    ASSERT_EQ(root.kind, ExpressionNode::FunctionNode);
    EXPECT_EQ(root.cell, e.ReadHeap(f));
    ASSERT_EQ(root.children.size(), 1u);
    bool raw = std::string(functor) == "val";
    EXPECT_EQ(root.children[0].kind, raw ? ExpressionNode::Leaf : ExpressionNode::OperatorNode) << functor;
  }

  int32_t tuple = Cells({Num("1"), Num("2")});
  // Only the address of the tuple is passed, with a count of 1 for the TUP cell itself; the parser
  // finds the two elements from the heap.
  ExpressionNode t = ParseExpression(e, Put(Cell{TUP, tuple}), 1, 1200);
  EXPECT_EQ(t.kind, ExpressionNode::FunctionNode);
  EXPECT_EQ(t.children.size(), 2u);
}

TEST_F(OperatorsParse, TermsSideBySideMakeASequence) {
  int32_t top = e.H;
  int32_t first = Put(Atom("a"));
  Put(Atom("b"));
  Put(Num("3"));
  ExpressionNode root = ParseExpression(e, first, 3, 1200);
  ASSERT_EQ(root.kind, ExpressionNode::FunctionNode);
  ASSERT_EQ(root.cell.tag, SEQ);
  EXPECT_EQ(root.children.size(), 3u);
  EXPECT_EQ(e.ReadHeap(root.cell.value), Atom("a"));
  // The new sequence closes with an END cell that holds its length, at offset 3 after the items at
  // 0 to 2.
  EXPECT_EQ(e.ReadHeap(root.cell.value + 3), (Cell{END, 3}));
  EXPECT_GT(root.cell.value, top + 3) << "a copy";
}

TEST_F(OperatorsParse, GroupsAndPrincipalOperator) {
  struct Case {
    std::vector<Cell> cells;
    std::vector<int> groups;
    int principal;
  };
  // Groups gives the number of cells in each run that forms one term, so the numbers add up to the
  // cell count; principal is the operator's offset, or -1 without one. For 2 * 3 + 4 that is 3,
  // the looser +. In 1 - - 2 the run breaks between the signs into 2 and 2.
  const Case cases[] = {
      {{Atom("a"), Atom("-"), Atom("b")}, {3}, 1},
      {{Atom("a"), Atom("b")}, {1, 1}, -1},
      {{Atom("-"), Atom("a"), Atom("b")}, {2, 1}, 0},
      {{Num("7"), Atom("-"), Num("2"), Atom("-"), Num("1")}, {5}, 3},
      {{Atom("-"), Num("3"), Atom("+"), Num("4")}, {4}, 2},
      {{Num("1"), Atom("-"), Atom("-"), Num("2")}, {2, 2}, 2},
      {{Num("2"), Atom("*"), Num("3"), Atom("+"), Num("4")}, {5}, 3},
  };
  for (const Case& c : cases) {
    int32_t first = Cells(c.cells);
    EXPECT_EQ(AnalyseGroups(e, first), c.groups) << c.cells.size();
    EXPECT_EQ(PrincipalOperator(e, first, static_cast<int>(c.cells.size())), c.principal);
  }
}

// Both buffers are cleared first so that the result belongs to this query alone. Errors come after
// the output, each marked with !, whatever order they occurred in.
std::string Console(Session& s, const std::string& query) {
  s.host.output.clear();
  s.host.runErrors.clear();
  s.Type(query);
  std::string out = s.host.output;
  for (const auto& e : s.host.runErrors) out += "!" + e;
  return out;
}

TEST(OperatorsDeclaration, NewOperatorIsUsedByLaterQueries) {
  Session s;
  EXPECT_NE(Console(s, "?- op(700, xfx, foo).").find("** yes"), std::string::npos);
  int foo = s.engine.Operators.Lookup("foo", 2);
  ASSERT_NE(foo, 0);
  EXPECT_EQ(s.engine.Operators.Entry(foo).precedence, 700);
  // foo at 700 binds looser than +, so the right side is 2 + 3. The sum is computed to 5, while
  // foo has no arithmetic meaning and stays in the result as a term.
  EXPECT_EQ(Console(s, "?- X is 1 foo 2 + 3."), "\nX = 1 foo 5\n** yes\n");
  // The declaration already holds for the rest of its own query. At 200, fact binds tighter than
  // *, so it takes only the 3.
  EXPECT_EQ(Console(s, "?- op(200, xf, fact), X is 3 fact * 2."), "\nX = (3 fact) * 2\n** yes\n");
  // Were the new entry used, + at 100 would bind first and give 7 - (2 + 1) = 4.
  EXPECT_EQ(Console(s, "?- op(100, yfx, +), X is 7 - 2 + 1."), "\nX = 6\n** yes\n") << "+ keeps its first entry";
}

TEST(OperatorsDeclaration, SpecifierForms) {
  // The letters before and after f become the left and right sides, and 0 marks a side without an
  // operand.
  const std::pair<const char*, std::pair<char, char>> cases[] = {
      {"fx", {0, 'x'}}, {"fy", {0, 'y'}}, {"xf", {'x', 0}}, {"yf", {'y', 0}}, {"xfy", {'x', 'y'}}, {"yfx", {'y', 'x'}},
  };
  for (const auto& [type, sides] : cases) {
    // A new session for each form, since an earlier foo would win the lookup.
    Session s;
    Console(s, std::string("?- op(500, ") + type + ", foo).");
    int n = s.engine.Operators.Lookup("foo", 0);
    ASSERT_NE(n, 0) << type;
    const OperatorEntry& entry = s.engine.Operators.Entry(n);
    EXPECT_EQ(entry.arity, std::string(type).size() == 3 ? 2 : 1) << type;
    EXPECT_EQ(entry.left, sides.first) << type;
    EXPECT_EQ(entry.right, sides.second) << type;
  }
}

TEST(OperatorsDeclaration, BadPrecedenceIsReportedClampedAndDeclared) {
  // The accepted range is 1 to 1200. A fraction is reported too, and its whole part is stored.
  const std::pair<const char*, int> cases[] = {{"0", 1}, {"1300", 1200}, {"700.5", 700}};
  for (const auto& [precedence, stored] : cases) {
    Session s;
    std::string out = Console(s, std::string("?- op(") + precedence + ", xfx, foo), X = 1.");
    EXPECT_EQ(out, "!-- Error: Precedence is out of range in op/3 --") << "the run ends after op/3";
    int n = s.engine.Operators.Lookup("foo", 2);
    ASSERT_NE(n, 0);
    EXPECT_EQ(s.engine.Operators.Entry(n).precedence, stored);
  }
}

TEST(OperatorsDeclaration, BadSpecifierStopsTheRunAndDeclaresNothing) {
  // In turn: f not between the operands, too long, no operand, no f, and a letter other than x or
  // y.
  for (const char* type : {"fxy", "xfxx", "f", "xx", "xfz"}) {
    Session s;
    std::string out = Console(s, std::string("?- op(700, ") + type + ", foo), X = 1.");
    EXPECT_EQ(out, "!-- Error: Specifier is wrong in op/3 --") << type;
    // Unlike a bad precedence, a bad specifier leaves the table as it was.
    EXPECT_EQ(s.engine.Operators.Count(), s.engine.Operators.PredefinedCount()) << type;
  }
}

TEST(OperatorsDeclaration, WrongArgumentKindsFail) {
  // An argument of the wrong kind makes op/3 fail quietly: the output has no message marked with
  // !, only the answer no.
  for (const char* query : {"?- op(a, xfx, foo).", "?- op(700, X, foo).", "?- op(700, xfx, 3)."}) {
    Session s;
    EXPECT_EQ(Console(s, query), "\n** no\n") << query;
    EXPECT_EQ(s.engine.Operators.Count(), s.engine.Operators.PredefinedCount()) << query;
  }
}

}  // namespace
}  // namespace quorvel
