/*
 * Checks unification at two levels. The fixture tests lay out terms cell by cell on the heap, pass
 * heap addresses to the engine, then read back the bound cells, the trail top TR, the heap top H
 * and the stack height UnifyTop. The plain tests at the end type clauses and queries into a
 * session and compare the printed output. Heap addresses decide binding direction and variable
 * names, so the number and order of the cells a test puts are part of what it checks.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineTestAccess.h"
#include "TestHost.h"

namespace quorvel {
namespace {

using testing::Session;

// Builds terms on the heap of a fresh session; every helper gives a cell or an address.
struct UnifyFixture : testing::HeapFixture {
  // Puts x before y, so x's cell has the lower address. The two extra cells stay on the heap, so a
  // test that counts H or needs exact addresses calls e.Unify directly.
  bool Unify(Cell x, Cell y) {
    int32_t a = Put(x);
    int32_t b = Put(y);
    return e.Unify(a, b);
  }
  // Follows the reference chain first, so a variable gives the cell it is bound to, and an unbound
  // one gives its own self-reference.
  Cell Value(int32_t address) { return e.ReadHeap(e.Deref(address)); }
  // Bindings of variables below HB are recorded on the trail. Raising HB to 1048576, far above the
  // addresses these tests use, makes the trail a log of bindings in the order they happen.
  void TrailEverything() { EngineTestAccess::HB(e) = 1 << 20; }
};

TEST_F(UnifyFixture, UnboundVariablesBindYoungerToOlder) {
  // Swapping the arguments shows that the addresses choose the direction, not the argument order.
  // Binding the older variable to the younger would leave a reference to a cell that goes away
  // first when the heap top is taken back.
  for (bool olderFirst : {true, false}) {
    e.ResetMachine();
    int32_t older = Var(), younger = Var();
    ASSERT_TRUE(olderFirst ? e.Unify(older, younger) : e.Unify(younger, older));
    EXPECT_EQ(e.ReadHeap(older), Ref(older)) << "older stays unbound";
    EXPECT_EQ(e.ReadHeap(younger), Ref(older));
  }
}

TEST_F(UnifyFixture, VariableIsBoundToTheNonVariableEitherWay) {
  for (bool varFirst : {true, false}) {
    e.ResetMachine();
    TrailEverything();
    int32_t x = Var();
    int32_t t = Put(Atom("a"));
    ASSERT_TRUE(varFirst ? e.Unify(x, t) : e.Unify(t, x));
    EXPECT_EQ(e.ReadHeap(x), Atom("a"));
    EXPECT_EQ(e.ReadHeap(t), Atom("a"));
    // The trail counts from 1, so TR is both the number of entries and the index of the last one.
    // The second round expects 1 again because the reset empties the trail.
    EXPECT_EQ(e.TR, 1);
    EXPECT_EQ(e.ReadTrail(1), x);
  }
}

TEST_F(UnifyFixture, NonVariablesAreCopiedToTheHeap) {
  int32_t a = Put(Atom("a")), b = Put(Atom("a"));
  ASSERT_TRUE(e.Unify(a, b));
  // The two puts take cells 1 and 2, and unification adds a copy of each atom, which gives 2 + 2 =
  // 4.
  EXPECT_EQ(e.H, 4);
}

TEST_F(UnifyFixture, ArgumentsAreUnifiedFirstToLast) {
  TrailEverything();
  int32_t A = Var(), B = Var();
  // The variables stand on opposite sides: a meets A in the first pair and B meets b in the
  // second. The trail must therefore read A, B; a stack that handed out the last pair first would
  // give B, A.
  ASSERT_TRUE(Unify(Str("f", {Atom("a"), Ref(B)}), Str("f", {Ref(A), Atom("b")})));
  EXPECT_EQ(Value(A), Atom("a"));
  EXPECT_EQ(Value(B), Atom("b"));
  ASSERT_EQ(e.TR, 2);
  EXPECT_EQ(e.ReadTrail(1), A);
  EXPECT_EQ(e.ReadTrail(2), B);
}

// The arguments' copies and trail entries need room; where the heap or the trail has less than the
// most a compound's arguments could take, unification goes on as far as there is room for it.
TEST_F(UnifyFixture, ArgumentsNearTheEndOfTheHeapAndTrail) {
  for (int room = 0; room <= 8; ++room) {
    for (bool trail : {false, true}) {
      Session fresh;
      TEngine& m = fresh.engine;
      EngineTestAccess::HB(m) = 1 << 20;
      // The comma expression returns H after the push, which is the address of the cell just put.
      auto put = [&m](Cell c) { return m.PushHeap(c), m.H; };
      // An unbound variable is a reference to itself. The argument is computed before the push, so
      // H + 1 is the very address the new cell gets.
      const int32_t X = put(Cell{REF, m.H + 1}), Y = put(Cell{REF, m.H + 1});
      const Cell a{ATOM, m.InternAtom("a")}, b{ATOM, m.InternAtom("b")};
      const int32_t f = m.RegisterSymbol("f", 3);
      // A compound is a functor cell holding symbol and arity with its arguments in the cells
      // right after it, so nothing else may be put between s1 and its three arguments. The STR
      // cells made later point at the functor.
      const int32_t s1 = put(Cell{f, 3});
      put(a), put(b), put(a);
      const int32_t s2 = put(Cell{f, 3});
      put(Cell{REF, X}), put(Cell{REF, Y}), put(Cell{REF, X});
      const int32_t x = put(Cell{STR, s1}), y = put(Cell{STR, s2});
      // f(a, b, a) = f(X, Y, X): two copies of the compounds and three of the atoms, two bindings
      if (trail) m.Limits.trail = m.TR + room + 1;
      else m.Limits.heap = m.H + room + 1;
      // The limit itself is not usable: with room 5 it is H + 6 and the five copies end at H + 5,
      // while with room 4 the fifth copy would land on the limit. In the trail two entries
      // suffice, since X is already bound when the third pair is reached.
      const bool fits = trail ? room >= 2 : room >= 5;
      const std::string where = std::to_string(room) + (trail ? " in the trail" : " on the heap");
      ASSERT_EQ(m.Unify(x, y), fits) << where;
      if (!fits) continue;
      EXPECT_EQ(m.ReadHeap(X), a) << where;
      EXPECT_EQ(m.ReadHeap(Y), b) << where;
      EXPECT_EQ(m.TR, 2) << where;
    }
  }
}

TEST_F(UnifyFixture, ListHeadsBeforeTails) {
  TrailEverything();
  int32_t X = Var(), Y = Var();
  // The heads bind X and the tails bind Y, so the trail order X, Y shows that the tail waits until
  // the head is done.
  ASSERT_TRUE(Unify(List({Ref(X)}, Atom("t")), List({Atom("h")}, Ref(Y))));
  ASSERT_EQ(e.TR, 2);
  EXPECT_EQ(e.ReadTrail(1), X);
  EXPECT_EQ(e.ReadTrail(2), Y);
}

TEST_F(UnifyFixture, PartialListTakesTheRest) {
  int32_t T = Var();
  ASSERT_TRUE(Unify(List({Num("1"), Num("2")}, Ref(T)),
                    List({Num("1"), Num("2"), Num("3")}, Cell{NIL, 0})));
  // After 1 and 2 have matched, T meets the remaining list [3]. A LIST cell holds the address of
  // the head, and the tail is in the next cell.
  Cell rest = Value(T);
  ASSERT_EQ(rest.tag, LIST);
  EXPECT_EQ(e.ReadHeap(rest.value), Num("3"));
  EXPECT_EQ(e.ReadHeap(rest.value + 1).tag, NIL);
}

TEST_F(UnifyFixture, AtomicCases) {
  struct Case {
    const char* what;
    Cell x, y;
    bool unifies;
  };
  // The different values 100 and 200 show that two nils are compared by tag alone.
  Cell nilA{NIL, 100}, nilB{NIL, 200};
  // Letter case counts only when both texts are double-quoted; one single-quoted side is enough
  // for abc to match ABC. No case holds a variable, so the pairs can share one heap without a
  // reset.
  std::vector<Case> cases = {
      {"same atom", Atom("a"), Atom("a"), true},
      {"atoms ignore case", Atom("abc"), Atom("ABC"), true},
      {"different atoms", Atom("a"), Atom("b"), false},
      {"numbers by value", Num("1"), Num("1.0"), true},
      {"different numbers", Num("1"), Num("2"), false},
      {"atom and number", Atom("a"), Num("1"), false},
      {"nils whatever their values", nilA, nilB, true},
      {"nil and atom", nilA, Atom("[]"), false},
      {"ends whatever their counts", Cell{END, 1}, Cell{END, 2}, true},
      {"end and nil", Cell{END, 0}, nilA, false},
      {"double-quoted texts exactly", Text(DSTR, "abc"), Text(DSTR, "ABC"), false},
      {"double-quoted same text", Text(DSTR, "abc"), Text(DSTR, "abc"), true},
      {"single-quoted ignore case", Text(SSTR, "abc"), Text(SSTR, "ABC"), true},
      {"mixed quotes ignore case", Text(DSTR, "abc"), Text(SSTR, "ABC"), true},
      {"text and atom", Text(SSTR, "a"), Atom("a"), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Unify(c.x, c.y), c.unifies) << c.what;
    EXPECT_EQ(Unify(c.y, c.x), c.unifies) << c.what << " (swapped)";
  }
}

TEST_F(UnifyFixture, CompoundMismatches) {
  struct Case {
    const char* what;
    Cell x, y;
  };
  // The mismatches turn up at different depths: names and arities differ before any argument is
  // compared, whereas the last-argument case fails only after two pairs have matched. Pairs still
  // waiting on the stack at that moment must be dropped in all of them.
  std::vector<Case> cases = {
      {"other name", Str("f", {Atom("a")}), Str("g", {Atom("a")})},
      {"other arity", Str("f", {Atom("a")}), Str("f", {Atom("a"), Atom("a")})},
      {"structure and list", Str("f", {Atom("a")}), List({Atom("a")}, Cell{NIL, 0})},
      {"last argument", Str("f", {Atom("a"), Atom("b"), Atom("c")}),
       Str("f", {Atom("a"), Atom("b"), Atom("d")})},
      {"list lengths", List({Atom("a")}, Cell{NIL, 0}), List({Atom("a"), Atom("b")}, Cell{NIL, 0})},
      {"tuple counts", Elements(TUP, {Atom("a")}), Elements(TUP, {Atom("a"), Atom("b")})},
      {"tuple and sequence", Elements(TUP, {Atom("a")}), Elements(SEQ, {Atom("a")})},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(Unify(c.x, c.y)) << c.what;
    EXPECT_EQ(e.UnifyTop(), 0) << c.what << ": the stack is left empty";
  }
}

TEST_F(UnifyFixture, FailureInFirstArgumentLeavesNothingOnTheStack) {
  int32_t Y = Var();
  // The pair x and y fails while the pairs for Y and for the lists are still waiting.
  ASSERT_FALSE(Unify(Str("f", {Atom("x"), Ref(Y), List({Atom("a")}, Cell{NIL, 0})}),
                     Str("f", {Atom("y"), Atom("b"), List({Atom("a")}, Cell{NIL, 0})})));
  EXPECT_EQ(e.UnifyTop(), 0);
  EXPECT_EQ(e.ReadHeap(Y), Ref(Y)) << "later arguments are not reached";
}

TEST_F(UnifyFixture, TuplesPairElements) {
  int32_t X = Var();
  ASSERT_TRUE(Unify(Elements(TUP, {Num("1"), Ref(X)}), Elements(TUP, {Num("1"), Atom("b")})));
  EXPECT_EQ(Value(X), Atom("b"));
}

TEST_F(UnifyFixture, NestedSequencesAreFlattened) {
  // An element whose own cell is a sequence counts as its elements, so 1 (2 3) equals 1 2 3
  // whichever side is nested.
  Cell flat = Elements(SEQ, {Num("1"), Num("2"), Num("3")});
  Cell inner = Elements(SEQ, {Num("2"), Num("3")});
  EXPECT_TRUE(Unify(Elements(SEQ, {Num("1"), inner}), flat));
  EXPECT_TRUE(Unify(flat, Elements(SEQ, {Num("1"), inner})));

  Cell innermost = Elements(SEQ, {Num("2")});
  Cell middle = Elements(SEQ, {Num("1"), innermost});
  EXPECT_TRUE(Unify(Elements(SEQ, {middle, Num("3")}), flat)) << "nested two levels, at the front";

  // Flattened, the left side has three elements against two, so it fails after 1 and 2 have
  // matched.
  EXPECT_FALSE(Unify(Elements(SEQ, {Num("1"), inner}), Elements(SEQ, {Num("1"), Num("2")})));
  EXPECT_EQ(e.UnifyTop(), 0);
}

TEST_F(UnifyFixture, FlattenedSequencesBindVariables) {
  int32_t X = Var(), Y = Var();
  Cell inner = Elements(SEQ, {Num("2"), Ref(Y)});
  ASSERT_TRUE(Unify(Elements(SEQ, {Ref(X), inner}), Elements(SEQ, {Num("1"), Num("2"), Atom("c")})));
  EXPECT_EQ(Value(X), Num("1"));
  EXPECT_EQ(Value(Y), Atom("c"));
}

TEST_F(UnifyFixture, SequenceElementBoundToSequenceIsNotFlattened) {
  int32_t X = Var();
  Cell inner = Elements(SEQ, {Num("2"), Num("3")});
  // The element is a reference to X, not a sequence cell, so it stays one element: two elements
  // meet three and unification fails. The same inner sequence placed directly would be flattened.
  e.WriteHeap(X, inner);
  EXPECT_FALSE(Unify(Elements(SEQ, {Num("1"), Ref(X)}), Elements(SEQ, {Num("1"), Num("2"), Num("3")})));
}

TEST_F(UnifyFixture, VariableAgainstEndFailsWithoutBinding) {
  int32_t X = Var();
  // The second address lies ten cells above the heap top, where no term has been put, so X must
  // not be bound to it.
  EXPECT_FALSE(e.Unify(X, e.H + 10));
  EXPECT_EQ(e.ReadHeap(X), Ref(X));
  EXPECT_EQ(e.UnifyTop(), 0);
}

TEST_F(UnifyFixture, SharedVariablesAcrossArguments) {
  int32_t X = Var();
  // The first pair binds X to a, so the second compares a with b.
  EXPECT_FALSE(Unify(Str("f", {Ref(X), Ref(X)}), Str("f", {Atom("a"), Atom("b")})));
  e.ResetMachine();
  // X is made anew because the failed attempt may have bound the old one.
  X = Var();
  EXPECT_TRUE(Unify(Str("f", {Ref(X), Ref(X)}), Str("f", {Atom("a"), Atom("a")})));
}

// The two lists share 200000 elements, so one nested call per element could exhaust the native
// stack. T ends up as [end], the one element added to the second list.
TEST_F(UnifyFixture, LongListsUnifyWithoutRecursion) {
  constexpr int n = 200000;
  std::vector<Cell> items(n, Num("7"));
  int32_t T = Var();
  Cell open = List(items, Ref(T));
  items.push_back(Atom("end"));
  ASSERT_TRUE(Unify(open, List(items, Cell{NIL, 0})));
  Cell rest = Value(T);
  ASSERT_EQ(rest.tag, LIST);
  EXPECT_EQ(e.ReadHeap(rest.value), Atom("end"));
  EXPECT_EQ(e.UnifyTop(), 0);
}

// Cyclic terms unify in finitely many steps: equal shapes succeed, different ones fail.
TEST(Unify, CyclicTermsEnd) {
  struct Case {
    const char* body;
    bool unifies;
  };
  // Terms are equal when their endless unfoldings are. In the third case Y's cycle is twice as
  // long as X's, yet both unfold to f(f(..., a), a). In the fifth X gives a, a, a and Y gives a,
  // b, a, so the second element differs.
  const Case cases[] = {
      {"X = f(X), Y = f(Y), X = Y", true},
      {"X = f(X, a), Y = f(Y, b), X = Y", false},
      {"X = f(X, a), Y = f(f(Y, a), a), X = Y", true},
      {"X = [a|X], Y = [a, a|Y], X = Y", true},
      {"X = [a|X], Y = [a, b|Y], X = Y", false},
      {"X = (X, 1), Y = (Y, 1), X = Y", true},
      {"X = (X, 1), Y = (Y, 2), X = Y", false},
  };
  for (const Case& c : cases) {
    Session s;
    s.Type({std::string("t :- ") + c.body + ".", "?- t."});
    EXPECT_TRUE(s.host.runErrors.empty()) << c.body;
    EXPECT_EQ(s.host.output, c.unifies ? "\n\n** yes\n" : "\n** no\n") << c.body;
  }
}

// Variables print with their heap addresses, and unification copies every non-variable cell it
// meets to the heap: arguments and list elements taken in any order or way must make the same
// copies, so that variables made afterwards keep their names. A head that fails on a later
// argument pair leaves the copies of the pairs before it where only a choice point's heap top
// takes them back: not inside an if-then-else's condition or a negation.
TEST(Unify, VariablesMadeAfterUnificationKeepTheirNames) {
  const std::vector<std::string> heads = {"one(X, X).", "mem(X, [X|_]).", "mem(X, [_|T]) :- mem(X, T)."};
  auto with = [&heads](const char* query) {
    std::vector<std::string> lines = heads;
    lines.push_back(query);
    return lines;
  };
  // A printed name such as _16 is a heap address, so one copy more or less shifts it. The first
  // two queries run the same failing head, where a matches X and b then fails against c, in a
  // condition and in a negation, and must print the same names. The last three make W after the
  // unification, so its number reveals how many cells were used before.
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {with("?- ((one(h(a, b), h(X, c)) -> true ; true)), print(f(X, Y)), nl."), "f(_5, _16)"},
      {with("?- not(one(h(a, b), h(X, c))), print(f(X, Y)), nl."), "f(_5, _16)"},
      {with("?- mem(h(a, b), [h(X, c), h(Z, b)]), print(f(X, Y, Z)), nl."), "f(_2, _25, a)"},
      {with("?- (mem(h(a, b), [h(X, c)]) ; true), print(f(X, Y)), nl."), "f(_2, _3)"},
      {{"p(X, X).", "?- p(f(a, B, [1, 2]), f(C, b, [1, D])), Z = h(W)."}, "Z = h(_40)"},
      {{"?- f(a, X, 1, g(Y), [b, c]) = f(A, b, B, g(2), [D|E]), Z = h(W)."}, "Z = h(_45)"},
      {{"?- [1, 2, X] = [A, 2, 3 | T], Z = h(W)."}, "Z = h(_37)"},
  };
  for (const auto& [lines, name] : cases) {
    Session s;
    s.Type(lines);
    EXPECT_NE(s.host.output.find(name), std::string::npos) << lines.back() << "\n" << s.host.output;
  }
}

}  // namespace
}  // namespace quorvel
