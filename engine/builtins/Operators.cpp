/*
 * Turns flat runs of heap cells into operator trees, using the table that BuiltinOp extends at run
 * time. ParseExpression enters through Parse, which guards size and depth and hands over to
 * ParseRange; that splits at the operator of highest precedence and calls Parse on each operand.
 * ParseTerm handles single cells and arguments, going back to Parse for a nested sequence. The
 * depth and node counters live in the engine, so all levels share them. AnalyseGroups and
 * PrincipalOperator read the same table without building a tree.
 */
#include "BuiltinFamilies.h"

#include <cmath>

namespace quorvel {

BuiltinResult BuiltinOp(BuiltinContext& call) {
  TEngine& engine = call.engine;
  std::optional<double> value = call.Number(1);
  std::optional<std::string> type = call.Atom(2), name = call.Atom(3);
  if (!value || !type || !name) return BuiltinResult::Fail;

  double p = std::floor(*value);
  // A fractional or out-of-range precedence is reported, and the code then carries on with a
  // usable number: 700.5 becomes 700 and 1500 becomes 1200.
  if (p < 1 || p > 1200 || p != *value) {
    engine.ReportRunError(0, Msg::OpPrecedenceRange);
    p = p < 1 ? 1 : p > 1200 ? 1200 : p;
  }

  const std::string& t = *type;
  auto operand = [](char c) { return c == 'x' || c == 'y'; };
  OperatorEntry entry{OperatorEntry::Operator, *name, 0, static_cast<int32_t>(p), 0, 0};
  // The letters beside f say on which sides operands stand: yfx gives arity 2 with left y and
  // right x, while fy gives arity 1 with only right set.
  if (t.size() == 2 && t[0] == 'f' && operand(t[1])) {
    entry.arity = 1;
    entry.right = t[1];
  } else if (t.size() == 2 && operand(t[0]) && t[1] == 'f') {
    entry.arity = 1;
    entry.left = t[0];
  } else if (t.size() == 3 && operand(t[0]) && t[1] == 'f' && operand(t[2])) {
    entry.arity = 2;
    entry.left = t[0];
    entry.right = t[2];
  } else {
    engine.ReportRunError(1, Msg::OpSpecifierWrong, TEngine::ErrorExit::AtOnce);
    return BuiltinResult::Fail;
  }
  return Result(engine.Operators.Add(entry) != 0);
}

int OperatorAt(TEngine& engine, int32_t address, bool first) {
  Cell c = engine.ReadHeap(engine.Deref(address));
  if (c.tag != ATOM) return 0;
  return engine.OperatorOfAtom(c.value, first);
}

namespace {

ExpressionNode Leaf(Cell c) {
  ExpressionNode node;
  node.cell = c;
  node.source = c;
  return node;
}

ExpressionNode ErrorLeaf(TEngine& engine, const std::string& message) {
  engine.ReportRunError(0, message);
  ExpressionNode node = Leaf(Cell{ATOM, engine.InternAtom("operator_error")});
  node.source = Cell{};
  return node;
}

// `whole` is the SEQ cell when the range is all of that sequence's cells.
ExpressionNode Parse(TEngine& engine, int32_t start, int count, int maxPrecedence, Cell whole);

// Parsing recurses on the term's structure; a cyclic or very deep term stops here.
// A term whose subterms are shared (X = Y + Y, Y = Z + Z, ...) is small on the heap
// but expands to a tree twice as large per level, so the tree's size is bounded too.
struct Deeper {
  int& depth;
  // Fixed at construction, because ParseNodes keeps climbing as children are parsed, whereas depth
  // is handed back by the destructor.
  bool tooLarge;
  explicit Deeper(TEngine& engine) : depth(++engine.ParseDepth), tooLarge(++engine.ParseNodes > engine.Limits.expressionNodes) {}
  ~Deeper() { --depth; }
  bool TooDeep() const { return depth > MaxParseDepth; }
  bool TooLarge() const { return tooLarge; }
};

ExpressionNode ParseTerm(TEngine& engine, int32_t address, int maxPrecedence) {
  Cell c = engine.ReadHeap(engine.Deref(address));
  Deeper level(engine);
  if (level.TooLarge()) return ErrorLeaf(engine, MessageText(Msg::ExpressionTooLarge));
  if (level.TooDeep()) return Leaf(c);  // below this depth the term is taken as it stands
  switch (c.tag) {
    case STR: {
      Cell functor = engine.ReadHeap(c.value);
      const std::string& name = engine.ReadTerm(functor.tag).name;
      ExpressionNode node;
      node.kind = ExpressionNode::FunctionNode;
      node.cell = functor;
      node.source = c;
      node.op = engine.OperatorOfFunctor(functor.tag);
      bool raw = name == "val";
      node.children.reserve(functor.value);
      // Arguments follow the functor cell, hence the count from 1; a TUP has no such cell and
      // counts from 0. Each argument starts again at 1200, the highest precedence BuiltinOp
      // accepts.
      for (int32_t k = 1; k <= functor.value; ++k)
        node.children.push_back(raw ? Leaf(engine.ReadHeap(engine.Deref(c.value + k)))
                                    : ParseTerm(engine, c.value + k, 1200));
      return node;
    }
    case SEQ:
      return Parse(engine, c.value, engine.ElementCount(c.value), maxPrecedence, c);
    case TUP: {
      ExpressionNode node;
      node.kind = ExpressionNode::FunctionNode;
      node.cell = c;
      node.source = c;
      int32_t n = engine.ElementCount(c.value);
      node.children.reserve(n);
      for (int32_t k = 0; k < n; ++k) node.children.push_back(ParseTerm(engine, c.value + k, 1200));
      return node;
    }
    default:
      return Leaf(c);
  }
}

ExpressionNode ParseRange(TEngine& engine, int32_t start, int count, int m, Cell whole) {
  if (count <= 0) return Leaf(whole);
  if (count == 1) {
    // a lone atom is itself, whatever operator it names
    Cell c = engine.ReadHeap(engine.Deref(start));
    if (c.tag == ATOM) return Leaf(c);
    return ParseTerm(engine, start, m);
  }

  const OperatorTable& table = engine.Operators;
  int best = 0, bestAt = -1, bestPrecedence = 0;
  // Scanning right to left and replacing the best only on a strictly higher precedence lets the
  // rightmost of equals win. With minus as yfx at 500, a - b - c splits at the second minus: a - b
  // is parsed on the left with limit 500 and c on the right with 499.
  for (int i = count - 1; i >= 0; --i) {
    int op = OperatorAt(engine, start + i, i == 0);
    if (!op) continue;
    const OperatorEntry& entry = table.Entry(op);
    if (entry.precedence > m)
      return ErrorLeaf(engine, MessageText(Msg::OperatorPrecedence, engine.AtomName(engine.ReadHeap(engine.Deref(start + i)).value)));
    if (entry.precedence > bestPrecedence) {
      best = op;
      bestAt = i;
      bestPrecedence = entry.precedence;
    }
  }

  if (!best) {
    // terms written side by side
    ExpressionNode node;
    node.kind = ExpressionNode::FunctionNode;
    if (whole.tag == SEQ) {
      node.cell = whole;
    } else {
      // A part of a sequence has no SEQ cell of its own, so its cells are copied to the heap and
      // closed with END to give the node one. The start is taken before the pushes move H.
      int32_t first = engine.H + 1;
      for (int i = 0; i < count; ++i) engine.PushHeap(engine.ReadHeap(start + i));
      engine.PushHeap(Cell{END, count});
      node.cell = Cell{SEQ, first};
    }
    node.children.reserve(count);
    for (int i = 0; i < count; ++i) node.children.push_back(ParseTerm(engine, start + i, 1200));
    return node;
  }

  const OperatorEntry& entry = table.Entry(best);
  Cell atom = engine.ReadHeap(engine.Deref(start + bestAt));
  ExpressionNode node;
  node.kind = ExpressionNode::OperatorNode;
  node.op = best;
  node.cell = atom;
  if (entry.arity == 2) {
    if (bestAt == 0 || bestAt == count - 1)
      return ErrorLeaf(engine, MessageText(Msg::BinaryWithoutOperand, engine.AtomName(atom.value)));
    // An x side accepts only a lower precedence than the operator's own, a y side also an equal
    // one.
    int p = entry.precedence;
    char left = entry.left, right = entry.right;
    node.children.reserve(2);
    node.children.push_back(Parse(engine, start, bestAt, left == 'x' ? p - 1 : p, Cell{}));
    node.children.push_back(
        Parse(engine, start + bestAt + 1, count - bestAt - 1, right == 'x' ? p - 1 : p, Cell{}));
    return node;
  }
  char left = entry.left, right = entry.right;
  if (bestAt == 0) {
    node.prefix = true;
    node.children.push_back(Parse(engine, start + 1, count - 1, right == 'x' ? m - 1 : m, Cell{}));
  } else if (bestAt == count - 1) {
    node.children.push_back(Parse(engine, start, count - 1, left == 'x' ? m - 1 : m, Cell{}));
  } else {
    return ErrorLeaf(engine, MessageText(Msg::UnaryMisplaced));
  }
  return node;
}

ExpressionNode Parse(TEngine& engine, int32_t start, int count, int maxPrecedence, Cell whole) {
  Deeper level(engine);
  if (level.TooLarge()) return ErrorLeaf(engine, MessageText(Msg::ExpressionTooLarge));
  if (level.TooDeep()) return ErrorLeaf(engine, MessageText(Msg::ExpressionTooDeep));
  ExpressionNode node = ParseRange(engine, start, count, maxPrecedence, whole);
  // Set after ParseRange so that even an error leaf from there remembers the sequence it came
  // from.
  if (whole.tag == SEQ) node.source = whole;
  return node;
}

}  // namespace

ExpressionNode ParseExpression(TEngine& engine, int32_t start, int count, int maxPrecedence) {
  // Only an outermost call resets the node count; one made while another parse is running draws on
  // the same budget.
  if (engine.ParseDepth == 0) engine.ParseNodes = 0;
  return Parse(engine, start, count, maxPrecedence, Cell{});
}

// Two neighbours share a group when exactly one of them wants an operand on the side facing the
// other. With + as yfx, the cells a b + c give 1 and 3: a and b want nothing from each other, then
// b, + and c join.
std::vector<int> AnalyseGroups(TEngine& engine, int32_t firstCell) {
  std::vector<int> groups;
  int32_t k = engine.ElementCount(firstCell);
  // Without this return the final push would report a group of length 1 for an empty sequence.
  if (k == 0) return groups;
  const OperatorTable& table = engine.Operators;
  int j = 1;
  for (int32_t i = 0; i + 1 < k; ++i) {
    bool a = table.Entry(OperatorAt(engine, firstCell + i, j == 1)).right != 0;
    bool b = table.Entry(OperatorAt(engine, firstCell + i + 1, false)).left != 0;
    if (a != b) {
      ++j;
    } else {
      groups.push_back(j);
      j = 1;
    }
  }
  groups.push_back(j);
  return groups;
}

// Same scan as ParseRange, rightmost of equals included, but with no precedence limit and nothing
// reported.
int PrincipalOperator(TEngine& engine, int32_t start, int count) {
  int bestAt = -1, bestPrecedence = 0;
  for (int i = count - 1; i >= 0; --i) {
    int op = OperatorAt(engine, start + i, i == 0);
    if (op && engine.Operators.Entry(op).precedence > bestPrecedence) {
      bestAt = i;
      bestPrecedence = engine.Operators.Entry(op).precedence;
    }
  }
  return bestAt;
}

}  // namespace quorvel
