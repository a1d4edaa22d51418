/*
 * Evaluates terms on the engine's heap: numbers compute, + - * / also combine symbols, and tuples
 * act as vectors and matrices. EvaluateCompoundTerm tries the cheapest way first: SimpleSum for
 * short sums, then Numeric for flat sequences of numbers, then a full parse walked by Evaluate.
 * These ways must agree, so a change to an operator's rule has to reach each one that handles it.
 * The flag ArithmeticConstants, set by EvaluateNumber for is/2 and the comparisons, says that a
 * number is asked for. In the evaluator's rules a cell with tag 0 means "does not apply", and the
 * caller goes on to the next rule or keeps the term.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "BuiltinFamilies.h"

#include "Arithmetic.h"

namespace quorvel {

namespace {

// The arithmetic operators by name; user entries of other names compute nothing.
enum class ArithOp { None, Plus, Minus, Times, Divide, Mod, Div, IntDiv, Rem, Shl, Shr, Power, Caret, BitAnd, BitOr, Xor, BitNot };

ArithOp OperatorOf(const OperatorTable& table, int op) {
  const std::string& name = table.Entry(op).name;
  // An entry may have an operator's name and yet be a function; only the operator kind computes
  // here.
  if (table.Entry(op).kind != OperatorEntry::Operator) return ArithOp::None;
  if (name == "+") return ArithOp::Plus;
  if (name == "-") return ArithOp::Minus;
  if (name == "*") return ArithOp::Times;
  if (name == "/") return ArithOp::Divide;
  // Operators written as words match in either letter case, so "mod" and "MOD" are the same.
  if (name.size() == 3) {
    char a = FoldCase(name[0]), b = FoldCase(name[1]), c = FoldCase(name[2]);
    if (a == 'M' && b == 'O' && c == 'D') return ArithOp::Mod;
    if (a == 'D' && b == 'I' && c == 'V') return ArithOp::Div;
    if (a == 'R' && b == 'E' && c == 'M') return ArithOp::Rem;
    if (a == 'X' && b == 'O' && c == 'R') return ArithOp::Xor;
  }
  static const std::pair<const char*, ArithOp> symbols[] = {
      {"//", ArithOp::IntDiv}, {"<<", ArithOp::Shl},    {">>", ArithOp::Shr},   {"**", ArithOp::Power},
      {"^", ArithOp::Caret},   {"/\\", ArithOp::BitAnd}, {"\\/", ArithOp::BitOr}, {"\\", ArithOp::BitNot}};
  for (const auto& [text, op] : symbols)
    if (name == text) return op;
  return ArithOp::None;
}

// Set while a value is evaluated where a number is asked for (is/2, the comparisons): pi and e are
// constants there, and the standard operators and functions compute; =/2 leaves their terms as written.
thread_local bool ArithmeticConstants = false;

// + - * / also compute on terms that are not numbers (symbolic arithmetic).
bool IsSymbolic(ArithOp op) {
  return op == ArithOp::Plus || op == ArithOp::Minus || op == ArithOp::Times || op == ArithOp::Divide;
}

// Integer operations on values within 64-bit integers; false for others.
bool Integers(double a, double b, int64_t& x, int64_t& y) {
  // Just below 2 to the 63rd, about 9.22e18, so the casts cannot overflow, nor can a later
  // division by -1. NaN fails the floor test and infinity the limit.
  constexpr double Limit = 9.2e18;
  if (a != std::floor(a) || b != std::floor(b) || std::fabs(a) > Limit || std::fabs(b) > Limit) return false;
  x = static_cast<int64_t>(a);
  y = static_cast<int64_t>(b);
  return true;
}

// A matrix or vector read from a tuple: its elements row by row, dereferenced.
struct Shape {
  int rows = 0;
  int cols = 0;
  std::vector<Cell> cells;
  // Row by row: in a matrix of 2 rows and 3 columns, row 1 and column 0 is cells[3].
  Cell At(int r, int c) const { return cells[static_cast<size_t>(r) * cols + c]; }
};

// Turns a parsed expression into a result cell. For SEQ and TUP the cell's value is the heap
// address of the first element, and the elements run on to an END cell that holds their count. New
// terms are pushed on top of the heap and existing ones are left as they are.
class Evaluator {
 public:
  explicit Evaluator(TEngine& engine) : e_(engine) {}

  // `sideBySide`: the node is one of several terms written side by side, where a
  // parenthesised number is a one-element row of a column vector and stays a tuple.
  Cell Evaluate(const ExpressionNode& node, bool sideBySide = false) {
    if (node.kind == ExpressionNode::Leaf) return Constant(node.cell);
    size_t n = node.children.size();
    // Nodes of up to four children, the usual case, need no allocation at each level of the
    // recursion.
    Cell small[4];
    std::vector<Cell> large;
    Cell* r = small;
    if (n > 4) {
      large.resize(n);
      r = large.data();
    }
    // Stays true while each child evaluates to the very cell it had in the source. The original
    // term can then be returned and nothing is copied. A node without a source term has tag 0 and
    // must be built.
    bool unchanged = node.source.tag != 0;
    bool juxtaposed = node.kind == ExpressionNode::FunctionNode && node.cell.tag == SEQ;
    for (size_t i = 0; i < n; ++i) {
      r[i] = Evaluate(node.children[i], juxtaposed);
      if (r[i] != node.children[i].source) unchanged = false;
    }
    if (node.kind == ExpressionNode::OperatorNode) return Operator(node, r, n, unchanged);
    if (node.cell.tag == SEQ || node.cell.tag == TUP) {
      // Parentheses around a lone number vanish, so (3) is 3. Among terms side by side they stay,
      // or the column vector ((1) (2)) would lose its rows.
      if (n == 1 && r[0].tag == NUM && (node.cell.tag == SEQ || !sideBySide)) return r[0];
      if (unchanged) return node.cell;
      return Elements(node.cell.tag, r, n);
    }
    return Function(node, r, n, unchanged);
  }

  // The constants pi and e where a number is asked for (is/2 and the comparisons, not =/2).
  Cell Constant(Cell c) {
    if (c.tag != ATOM || !ArithmeticConstants) return c;
    const std::string& name = e_.AtomName(c.value);
    if (name == "pi") return Number(3.14159265358979323846);
    if (name == "e") return Number(2.71828182845904523536);
    return c;
  }

  // A sequence of numbers joined by binary arithmetic operators, computed the way
  // parsing and evaluating it would, without building the tree; false (with
  // nothing changed but interned results) when it is anything else.
  bool Numeric(int32_t start, int32_t count, int m, Cell& result) {
    if (count == 1) {
      result = Deref(e_.ReadHeap(start));
      return result.tag == NUM;
    }
    const OperatorTable& table = e_.Operators;
    int best = 0, bestAt = -1, bestPrecedence = 0;
    // Finds the operator that binds loosest. Going from right to left with a strict comparison
    // keeps the rightmost of equals, so 5 - 2 - 1 splits at the second minus and gives (5 - 2) - 1
    // = 2.
    for (int32_t i = count - 1; i >= 0; --i) {
      Cell c = Deref(e_.ReadHeap(start + i));
      if (c.tag == NUM) continue;
      if (c.tag != ATOM) return false;
      int op = OperatorAt(e_, start + i, i == 0);
      // An atom that is no operator is passed over here, but the recursion reaches it as an
      // operand and fails there.
      if (!op) continue;
      const OperatorEntry& entry = table.Entry(op);
      if (entry.precedence > m) return false;
      if (entry.precedence > bestPrecedence) {
        best = op;
        bestAt = i;
        bestPrecedence = entry.precedence;
      }
    }
    // An operator at either end is prefix or postfix use, which is left to the full parse.
    if (!best || bestAt == 0 || bestAt == count - 1) return false;
    const OperatorEntry& entry = table.Entry(best);
    ArithOp op = OperatorOf(table, best);
    if (entry.arity != 2 || op == ArithOp::None) return false;
    Cell pair[2];
    // An x side accepts only operators of lower precedence than the split, a y side also equal
    // ones. With both sides limited in this way, a sequence the parser would not accept is not
    // computed here either.
    if (!Numeric(start, bestAt, entry.left == 'x' ? bestPrecedence - 1 : bestPrecedence, pair[0]) ||
        !Numeric(start + bestAt + 1, count - bestAt - 1, entry.right == 'x' ? bestPrecedence - 1 : bestPrecedence,
                 pair[1]))
      return false;
    result = Compute(op, pair, 2);
    // An atom such as infinite is no number, so the sequence is refused and the full parse
    // produces that atom.
    return result.tag == NUM;
  }

  // Copy a sequence with the elements of nested sequences spliced in, when it has any.
  Cell Flatten(Cell seq) {
    bool nested = false;
    // Cells are tested as stored, without following references, so a sequence reached through a
    // variable is not spliced in.
    for (int32_t p = seq.value; p >= 1; ++p) {
      Cell c = e_.ReadHeap(p);
      if (c.tag == END) break;
      if (c.tag == SEQ) {
        nested = true;
        break;
      }
    }
    // Without nesting the same sequence is returned and the heap does not grow.
    if (!nested) return seq;
    std::vector<Cell> cells;
    Splice(seq, cells, true);
    return Elements(SEQ, cells.data(), cells.size());
  }

 private:
  Cell Atom(const char* name) { return Cell{ATOM, e_.InternAtom(name)}; }
  Cell Number(double v) { return NumberCell(e_, v); }
  double Value(Cell c) const { return e_.NumberValue(c.value); }
  bool IsValue(Cell c, double v) const { return c.tag == NUM && Value(c) == v; }
  Cell Deref(Cell c) const { return e_.DerefCell(c); }

  int32_t Count(Cell c) const { return e_.ElementCount(c.value); }

  Cell Elements(int32_t tag, const Cell* cells, size_t n) {
    // The elements must lie next to each other, so terms nested in them have to be finished before
    // this call.
    int32_t first = e_.H + 1;
    // after an overflow the run is over: stop copying rather than fail once per cell
    for (size_t i = 0; i < n; ++i)
      if (!e_.PushHeap(cells[i])) return Cell{};
    if (!e_.PushHeap(Cell{END, static_cast<int32_t>(n)})) return Cell{};
    return Cell{tag, first};
  }
  Cell Elements(int32_t tag, std::initializer_list<Cell> cells) { return Elements(tag, cells.begin(), cells.size()); }
  Cell Parenthesised(Cell c) { return Elements(TUP, {c}); }

  // The cells of a sequence (all the way down when `deep`), or the one cell of anything else.
  void Splice(Cell c, std::vector<Cell>& out, bool deep) {
    if (c.tag != SEQ) {
      out.push_back(c);
      return;
    }
    for (int32_t p = c.value; p >= 1; ++p) {
      Cell x = e_.ReadHeap(p);
      if (x.tag == END) break;
      if (deep && x.tag == SEQ) Splice(x, out, true);
      else out.push_back(x);
    }
  }

  // A one-element tuple stands for its element.
  Cell Unwrap(Cell c) {
    c = Deref(c);
    while (c.tag == TUP && Count(c) == 1) c = Deref(e_.ReadHeap(c.value));
    return c;
  }

  // Rule for all-number operands; tag 0 when the operator computes nothing.
  Cell Compute(ArithOp op, const Cell* r, size_t n) {
    // The operands must be number cells; Value reads them without looking at the tag.
    if (n == 1) {
      if (op == ArithOp::Plus) return r[0];
      if (op == ArithOp::Minus) return Number(-Value(r[0]));
      int64_t x, y;
      // The second argument is a filler, as there is one operand. The complement of 5 is -6.
      if (op == ArithOp::BitNot && ArithmeticConstants && Integers(Value(r[0]), 0, x, y))
        return Number(static_cast<double>(~x));
      return Cell{};
    }
    if (n != 2) return Cell{};
    double a = Value(r[0]), b = Value(r[1]);
    switch (op) {
      case ArithOp::Plus: return Number(a + b);
      case ArithOp::Minus: return Number(a - b);
      case ArithOp::Times: return Number(a * b);
      // Division by zero is no error: it yields an atom.
      case ArithOp::Divide: return b == 0 ? Atom("infinite") : Number(a / b);
      case ArithOp::Mod:
      case ArithOp::Div: {
        constexpr double Limit = 9.2e18;  // within 64-bit integers
        if (a != std::floor(a) || b != std::floor(b) || b == 0 || std::fabs(a) > Limit || std::fabs(b) > Limit)
          return Atom("undefined");
        auto x = static_cast<int64_t>(a), y = static_cast<int64_t>(b);
        // C++ division cuts toward zero and the remainder takes the sign of the dividend, so for
        // -7 and 2, div gives -3 and mod gives -1.
        return Number(static_cast<double>(op == ArithOp::Mod ? x % y : x / y));
      }
      case ArithOp::Power:
      case ArithOp::Caret: {
        if (!ArithmeticConstants) return Cell{};
        int64_t x, y;
        // With ^ on integers a negative exponent has an integer result only for 1 and -1, so 2 ^
        // -1 is undefined, while 2 ** -1 is 0.5.
        if (op == ArithOp::Caret && Integers(a, b, x, y) && y < 0 && x != 1 && x != -1) return Atom("undefined");
        return Number(std::pow(a, b));
      }
      default: break;
    }
    if (!ArithmeticConstants) return Cell{};  // =/2 keeps the standard operators' terms as written
    int64_t x, y;
    // The operators from here on take integers only: 5.5 // 2 is undefined.
    if (!Integers(a, b, x, y)) return Atom("undefined");
    switch (op) {
      case ArithOp::IntDiv: return y == 0 ? Atom("undefined") : Number(static_cast<double>(x / y));
      case ArithOp::Rem: return y == 0 ? Atom("undefined") : Number(static_cast<double>(x % y));
      // C++ leaves shifts by a negative or too large count undefined, so counts outside 0 to 62
      // are answered without shifting: 0 to the left, and to the right -1 for a negative number
      // and 0 for others.
      case ArithOp::Shl: return Number(static_cast<double>(y >= 0 && y < 63 ? x << y : 0));
      case ArithOp::Shr: return Number(static_cast<double>(y >= 0 && y < 63 ? x >> y : x < 0 ? -1 : 0));
      case ArithOp::BitAnd: return Number(static_cast<double>(x & y));
      case ArithOp::BitOr: return Number(static_cast<double>(x | y));
      case ArithOp::Xor: return Number(static_cast<double>(x ^ y));
      default: return Cell{};
    }
  }

  Cell Apply(ArithOp op, Cell a, Cell b) {
    if (a.tag == NUM && b.tag == NUM) {
      Cell pair[2] = {a, b};
      return Compute(op, pair, 2);
    }
    return Symbolic(op, a, b);
  }

  Cell OperatorAtom(ArithOp op) {
    switch (op) {
      case ArithOp::Plus: return Atom("+");
      case ArithOp::Minus: return Atom("-");
      case ArithOp::Times: return Atom("*");
      // Callers pass only + - * and /, so what remains is the division.
      default: return Atom("/");
    }
  }

  // Tells whether writing an operator in front of the sequence would put two operators side by
  // side.
  bool BeginsWithArithmetic(Cell seq) {
    Cell first = Deref(e_.ReadHeap(seq.value));
    if (first.tag != ATOM) return false;
    const std::string& name = e_.AtomName(first.value);
    return name == "*" || name == "+" || name == "-" || name == "/";
  }

  // Two operands, at least one of them not a number.
  Cell Symbolic(ArithOp op, Cell left, Cell right) {
    Cell l = Unwrap(left), r = Unwrap(right);
    // Taking off parentheses may uncover two plain numbers, as in (2) + 3, which then compute as
    // usual.
    if (l.tag == NUM && r.tag == NUM) {
      Cell pair[2] = {l, r};
      return Compute(op, pair, 2);
    }
    if (op == ArithOp::Plus || op == ArithOp::Minus) {
      // 0 + x is x, and 0 - x becomes the sequence "- x".
      if (IsValue(l, 0)) {
        if (op == ArithOp::Plus) return r;
        // a sequence keeps its own grouping under the sign
        return Elements(SEQ, {OperatorAtom(op), r.tag == SEQ ? Parenthesised(r) : r});
      }
      if (IsValue(r, 0)) return l;
      // A negative number turns the operator round: x + -3 becomes x - 3, and x - -3 becomes x +
      // 3.
      if (r.tag == NUM && Value(r) < 0) {
        r = Number(-Value(r));
        op = op == ArithOp::Plus ? ArithOp::Minus : ArithOp::Plus;
      } else if (r.tag == SEQ && Count(r) == 2) {
        Cell sign = Deref(e_.ReadHeap(r.value));
        const std::string* name = sign.tag == ATOM ? &e_.AtomName(sign.value) : nullptr;
        if (name && (*name == "-" || *name == "+")) {
          if (*name == "-") op = op == ArithOp::Plus ? ArithOp::Minus : ArithOp::Plus;
          r = Deref(e_.ReadHeap(r.value + 1));
        }
      }
      // After a minus the right side must keep its grouping, since a - (b + c) is not a - b + c.
      // After a plus it needs that only when it begins with an operator.
      if (r.tag == SEQ && (op == ArithOp::Minus || BeginsWithArithmetic(r))) r = Parenthesised(r);
      std::vector<Cell> cells;
      // The left side is spliced in one level deep, so adding c to a + b gives the flat sequence a
      // + b + c.
      Splice(l, cells, false);
      cells.push_back(OperatorAtom(op));
      Splice(r, cells, false);
      return Elements(SEQ, cells.data(), cells.size());
    }
    if (IsValue(l, 0)) return Number(0);
    if (IsValue(r, 0)) return op == ArithOp::Times ? Number(0) : Atom("infinity");
    if (IsValue(r, 1)) return l;
    // 1 * x is x, but 1 / x has to stay, hence the test for the operator.
    if (IsValue(l, 1) && op == ArithOp::Times) return r;
    // A sum used as a factor gets parentheses, (a + b) * c, or the operator would bind to its
    // nearest element only.
    if (l.tag == SEQ) l = Parenthesised(l);
    if (r.tag == SEQ || (r.tag == NUM && Value(r) < 0)) r = Parenthesised(r);
    return Elements(SEQ, {l, OperatorAtom(op), r});
  }

  // ---- vectors and matrices

  bool ShapeOf(Cell c, Shape& s) {
    // The shape passed in must be empty, because a row vector appends its cells to it.
    c = Deref(c);
    while (c.tag == TUP) {
      int32_t n = Count(c);
      // A tuple of two or more elements is a row vector: (1, 2, 3) is 1 by 3.
      if (n >= 2) {
        s.rows = 1;
        s.cols = n;
        for (int32_t k = 0; k < n; ++k) s.cells.push_back(Deref(e_.ReadHeap(c.value + k)));
        return true;
      }
      if (n != 1) return false;
      Cell only = Deref(e_.ReadHeap(c.value));
      // A matrix is a one-element tuple that holds rows side by side, such as ((1, 2) (3, 4)). Any
      // other one-element tuple is an extra pair of parentheses, and the loop looks inside it.
      if (only.tag == SEQ && MatrixRows(only, s)) return true;
      c = only;
    }
    return false;
  }

  bool MatrixRows(Cell seq, Shape& s) {
    int32_t k = Count(seq), m = 0;
    if (k == 0) return false;
    // All rows are checked before the shape is touched: each must be a tuple that is not empty and
    // has the length of the first. A failure therefore leaves the shape as it was.
    for (int32_t i = 0; i < k; ++i) {
      Cell row = Deref(e_.ReadHeap(seq.value + i));
      if (row.tag != TUP) return false;
      int32_t len = Count(row);
      if (len == 0 || (i > 0 && len != m)) return false;
      m = len;
    }
    s.rows = k;
    s.cols = m;
    s.cells.clear();
    for (int32_t i = 0; i < k; ++i) {
      Cell row = Deref(e_.ReadHeap(seq.value + i));
      for (int32_t j = 0; j < m; ++j) s.cells.push_back(Deref(e_.ReadHeap(row.value + j)));
    }
    return true;
  }

  bool IsScalar(Cell c) {
    Cell u = Deref(c);
    if (u.tag == TUP && Count(u) == 1) {
      Cell only = Deref(e_.ReadHeap(u.value));
      // A parenthesised term with a minus before it, such as (- x), is a scalar although it is a
      // sequence; other sequences are not.
      if (only.tag == SEQ && Count(only) == 2) {
        Cell sign = Deref(e_.ReadHeap(only.value));
        if (sign.tag == ATOM && e_.AtomName(sign.value).starts_with("-")) return true;
      }
    }
    while (u.tag == TUP && Count(u) == 1) {
      Cell only = Deref(e_.ReadHeap(u.value));
      Shape ignored;
      // Stops at a matrix while the cell is still a tuple, so that the last test says no.
      if (only.tag == SEQ && MatrixRows(only, ignored)) break;
      u = only;
    }
    return u.tag != SEQ && u.tag != TUP;
  }

  Cell Build(int rows, int cols, const std::vector<Cell>& cells) {
    // Gives back the forms that ShapeOf reads: a plain tuple for one row, otherwise a tuple around
    // a sequence of row tuples. Each row is finished before the sequence that refers to it is
    // pushed.
    if (rows == 1) return Elements(TUP, cells.data(), cells.size());
    std::vector<Cell> rowCells;
    for (int i = 0; i < rows; ++i)
      rowCells.push_back(Elements(TUP, cells.data() + static_cast<size_t>(i) * cols, cols));
    return Parenthesised(Elements(SEQ, rowCells.data(), rowCells.size()));
  }

  Cell Dot(const Shape& a, int row, const Shape& b, int col) {
    // Numeric products are summed first and symbolic ones are added behind them: (1, x) times the
    // column (2, 3) gives 2 + x * 3. A sum of 0 disappears by the rule for 0 + x. The caller has
    // checked that the columns of a match the rows of b.
    double sum = 0;
    std::vector<Cell> symbolic;
    for (int k = 0; k < a.cols; ++k) {
      Cell x = a.At(row, k), y = b.At(k, col);
      if (x.tag == NUM && y.tag == NUM) {
        sum += Value(x) * Value(y);
        continue;
      }
      Cell product = Symbolic(ArithOp::Times, x, y);
      if (product.tag == NUM) sum += Value(product);
      else symbolic.push_back(product);
    }
    Cell result = Number(sum);
    for (Cell s : symbolic) result = Apply(ArithOp::Plus, result, s);
    return result;
  }

  // Result of a matrix rule, or tag 0 when no rule applies.
  Cell Matrix(ArithOp op, Cell left, Cell right) {
    Shape a, b;
    bool la = ShapeOf(left, a), lb = ShapeOf(right, b);
    if (!la && !lb) return Cell{};
    std::vector<Cell> cells;
    if (op == ArithOp::Times) {
      // A scalar on either side multiplies each element, and the result keeps the shape of the
      // matrix.
      if (la && !lb && IsScalar(right) && (a.rows > 1 || a.cols > 1)) {
        for (Cell x : a.cells) cells.push_back(Apply(op, x, right));
        return Build(a.rows, a.cols, cells);
      }
      if (!la && lb && IsScalar(left)) {
        for (Cell y : b.cells) cells.push_back(Apply(op, left, y));
        return Build(b.rows, b.cols, cells);
      }
      if (la && lb && a.cols == b.rows) {
        // A row times a column is a single value and not a matrix of one element: (1, 2) * ((3)
        // (4)) is 1 * 3 + 2 * 4 = 11.
        if (a.rows == 1 && b.cols == 1) return Dot(a, 0, b, 0);
        for (int i = 0; i < a.rows; ++i)
          for (int j = 0; j < b.cols; ++j) cells.push_back(Dot(a, i, b, j));
        return Build(a.rows, b.cols, cells);
      }
      // Sizes that do not fit are no error; the product is left to the other rules.
      return Cell{};
    }
    // Sums and differences go element by element and need equal shapes.
    if (la && lb && a.rows == b.rows && a.cols == b.cols) {
      for (size_t k = 0; k < a.cells.size(); ++k) cells.push_back(Apply(op, a.cells[k], b.cells[k]));
      return Build(a.rows, a.cols, cells);
    }
    return Cell{};
  }

  // ---- nodes

  bool SameElements(Cell seq, Cell built) {
    if (seq.tag != SEQ || built.tag != SEQ) return false;
    for (int32_t k = 0;; ++k) {
      Cell x = e_.ReadHeap(seq.value + k), y = e_.ReadHeap(built.value + k);
      if (x.tag == END || y.tag == END) return x.tag == y.tag;
      if (Deref(x) != y) return false;
    }
  }

  Cell Operator(const ExpressionNode& node, const Cell* r, size_t n, bool unchanged) {
    ArithOp op = OperatorOf(e_.Operators, node.op);
    // The matrix rule comes first, because the symbolic rule below would take a tuple for just
    // another symbol.
    if (n == 2 && (op == ArithOp::Plus || op == ArithOp::Minus || op == ArithOp::Times)) {
      Cell m = Matrix(op, r[0], r[1]);
      if (m.tag != 0) return m;
    }
    bool numbers = true;
    for (size_t i = 0; i < n; ++i) numbers = numbers && r[i].tag == NUM;
    if (numbers) {
      Cell c = Compute(op, r, n);
      if (c.tag != 0) return c;
    } else if (n == 2 && IsSymbolic(op)) {
      // The symbolic rule builds its result even when nothing simplifies. If that is only a copy
      // of the source, the heap top goes back to this mark, the copy is given up and the source is
      // returned.
      int32_t top = e_.H;
      Cell c = Symbolic(op, r[0], r[1]);
      if (!SameElements(node.source, c)) return c;
      e_.H = top;  // the copy is referenced from nowhere
      return node.source;
    }
    if (unchanged) return node.source;
    // No rule applied but an operand changed, so the term is rebuilt with its operator on the side
    // where it was written.
    if (n == 1) return node.prefix ? Elements(SEQ, {node.cell, r[0]}) : Elements(SEQ, {r[0], node.cell});
    return Elements(SEQ, {r[0], node.cell, r[1]});
  }

  Cell Function(const ExpressionNode& node, const Cell* r, size_t n, bool unchanged) {
    const OperatorTable& table = e_.Operators;
    const OperatorEntry& entry = table.Entry(node.op);
    bool numbers = n > 0;
    for (size_t i = 0; i < n; ++i) numbers = numbers && r[i].tag == NUM;

    if (entry.kind == OperatorEntry::Function && n > 0) {
      Cell c = FunctionValue(node.op, r, n, numbers);
      if (c.tag != 0) return c;
    } else if (node.op == 0 && numbers && node.cell.tag >= FirstSymbol && ArithmeticConstants) {
      Cell c = NamedFunction(e_.ReadTerm(node.cell.tag).name, r, n);
      if (c.tag != 0) return c;
    } else if (entry.kind == OperatorEntry::Operator && numbers && (n == 1 || n == 2)) {
      // +(1, 2) computes as 1 + 2 does
      int op = table.Lookup(e_.ReadTerm(node.cell.tag).name, static_cast<int>(n));
      Cell c = Compute(OperatorOf(table, op), r, n);
      if (c.tag != 0) return c;
    }
    if (unchanged) return node.source;
    // The functor cell and its arguments must be adjacent. The arguments were evaluated before, so
    // nothing else is pushed between them.
    int32_t functor = e_.H + 1;
    e_.PushHeap(node.cell);
    for (size_t i = 0; i < n; ++i) e_.PushHeap(r[i]);
    return Cell{STR, functor};
  }

  // The standard functions that are not in the operator table (so they never act as operators).
  // Like pi and e they count only where a number is asked for: =/2 leaves sign(4) a term, as
  // it always has.
  Cell NamedFunction(const std::string& name, const Cell* r, size_t n) {
    // A function has to be both in the lists of IsNamedFunction and in the chain below; a name in
    // only one of them computes nothing.
    if (!ArithmeticConstants || !IsNamedFunction(name, n)) return Cell{};
    const double a = Value(r[0]), b = n > 1 ? Value(r[1]) : 0;
    if (n == 1) {
      if (name == "truncate" || name == "integer") return Number(name == "integer" ? std::round(a) : std::trunc(a));
      if (name == "round") return Number(std::round(a));
      if (name == "ceiling") return Number(std::ceil(a));
      if (name == "sign") return Number(a > 0 ? 1 : a < 0 ? -1 : 0);
      if (name == "float" || name == "float_integer_part") return Number(name == "float" ? a : std::trunc(a));
      if (name == "float_fractional_part") return Number(a - std::trunc(a));
      if (name == "log") return a <= 0 ? Atom("undefined") : Number(std::log(a));
      if (name == "tan") return Number(std::tan(a));
      if (name == "atan") return Number(std::atan(a));
      // Outside -1 to 1 these give NaN, which Number turns into the atom undefined.
      if (name == "asin" || name == "acos") return Number(name == "asin" ? std::asin(a) : std::acos(a));
      if (name == "succ") return Number(a + 1);
      // msb(8) is 3. Below 1 the call stays a term.
      if (name == "msb" && a >= 1) return Number(std::floor(std::log2(a)));
      return Cell{};
    }
    if (n != 2) return Cell{};
    // Returns the operand's own cell, so no new number is made; on a tie it is the first.
    if (name == "min") return a <= b ? r[0] : r[1];
    if (name == "max") return a >= b ? r[0] : r[1];
    if (name == "atan2" || name == "atan") return Number(std::atan2(a, b));
    // The base comes first: log(2, 8) is 3.
    if (name == "log") return a <= 0 || b <= 0 ? Atom("undefined") : Number(std::log(b) / std::log(a));
    if (name == "copysign") return Number(std::copysign(a, b));
    int64_t x, y;
    if (name == "gcd" && Integers(a, b, x, y)) {
      x = x < 0 ? -x : x;
      y = y < 0 ? -y : y;
      while (y != 0) x = std::exchange(y, x % y);
      return Number(static_cast<double>(x));
    }
    return Cell{};
  }

  Cell FunctionValue(int op, const Cell* r, size_t n, bool numbers) {
    if (op == OperatorTable::Val) {
      if (n != 1) return Cell{};
      Cell c = r[0];
      if (c.tag == ATOM && e_.AtomName(c.value).size() == 1)
        return Number(static_cast<unsigned char>(e_.AtomName(c.value)[0]));
      if (c.tag == NUM) {
        double v = Value(c);
        // A single digit counts as its character: 7 gives 55, the code of "7".
        if (v >= 0 && v <= 9 && v == std::floor(v)) return Number('0' + static_cast<int>(v));
      }
      if ((c.tag == SSTR || c.tag == DSTR) && e_.QuotedLength(c.value) == 1)
        return Number(static_cast<unsigned char>(e_.QuotedChar(c.value, 1)));
      return Cell{};
    }
    if (op == OperatorTable::Char) {
      if (n != 1 || r[0].tag != NUM) return Cell{};
      double v = Value(r[0]);
      // Only whole numbers from 1 to 255 make a character; for others the call stays a term.
      if (v < 1 || v > 255 || v != std::floor(v)) return Cell{};
      int32_t text = e_.NewQuotedString();
      if (!text) return Cell{};
      e_.AppendQuotedText(text, std::string(1, static_cast<char>(static_cast<int>(v))));
      return Cell{SSTR, text};
    }
    // The remaining functions read their argument as a number, so one symbolic argument keeps the
    // call as it is.
    if (!numbers) return Cell{};
    double v = Value(r[0]);
    switch (op) {
      case OperatorTable::Sin: return Number(std::sin(v));
      case OperatorTable::Cos: return Number(std::cos(v));
      case OperatorTable::Exp: return Number(std::exp(v));
      case OperatorTable::Arctan: return Number(std::atan(v));
      case OperatorTable::Abs: return Number(std::fabs(v));
      case OperatorTable::Sqr: return Number(v * v);
      case OperatorTable::Floor: return Number(std::floor(v));
      // Arguments outside the real domain give an atom instead of an error.
      case OperatorTable::Ln: return v <= 0 ? Atom("undefined") : Number(std::log(v));
      case OperatorTable::Sqrt: return v < 0 ? Atom("imaginary") : Number(std::sqrt(v));
      default: return Cell{};
    }
  }

  TEngine& e_;
};

}  // namespace

namespace {

// Numbers joined by the predefined binary + and - (as the table has them: 500, yfy), every number
// and every partial sum an integer of the inline range: what Numeric computes, left to right and
// exact at each step; tag 0 for anything else.
Cell SumChain(TEngine& engine, int32_t start) {
  const Cell x = engine.DerefCell(engine.ReadHeap(start));
  if (x.tag != NUM) return Cell{};
  double total = engine.NumberValue(x.value);
  if (!TEngine::IsSmallInteger(total)) return Cell{};
  // Each step takes an operator and the number after it: 10 - 3 + 2 goes 10, 7, 9. END is accepted
  // only where an operator is due, so a sequence that stops after an operator is refused.
  for (int32_t p = start + 1;; p += 2) {
    const Cell o = engine.DerefCell(engine.ReadHeap(p));
    if (o.tag == END) break;
    const Cell y = engine.DerefCell(engine.ReadHeap(p + 1));
    if (o.tag != ATOM || y.tag != NUM) return Cell{};
    const int op = engine.OperatorOfAtom(o.value, false);
    if (op != OperatorTable::Plus && op != OperatorTable::Minus) return Cell{};
    const OperatorEntry& entry = engine.Operators.Entry(op);
    // The entry is compared with the predefined one, because with another precedence or
    // associativity going from left to right could give a different answer.
    if (entry.kind != OperatorEntry::Operator || entry.arity != 2 || entry.precedence != 500 || entry.left != 'y' ||
        entry.right != 'y')
      return Cell{};
    const double v = engine.NumberValue(y.value);
    total = op == OperatorTable::Plus ? total + v : total - v;
    // Checked at each step and not just at the end, so a total that leaves the range and comes
    // back is refused too.
    if (!TEngine::IsSmallInteger(v) || !TEngine::IsSmallInteger(total)) return Cell{};
  }
  return Cell{NUM, TEngine::InlineNumber(static_cast<int32_t>(total))};
}

// Number op number with op one of the predefined +, -, *, mod and div: what Numeric computes for
// such a sequence (and longer sums by SumChain), or tag 0 when the sequence is anything else.
Cell SimpleSum(TEngine& engine, int32_t start) {
  Cell x = engine.DerefCell(engine.ReadHeap(start));
  Cell o = engine.DerefCell(engine.ReadHeap(start + 1));
  Cell y = engine.DerefCell(engine.ReadHeap(start + 2));
  if (x.tag != NUM || y.tag != NUM || o.tag != ATOM) return Cell{};
  // The three cells read so far are number, atom and number, so the next one either ends the
  // sequence or continues it.
  if (engine.ReadHeap(start + 3).tag != END) return SumChain(engine, start);
  double r;
  if (!SimpleOperation(engine.OperatorOfAtom(o.value, false), engine.NumberValue(x.value), engine.NumberValue(y.value), r))
    return Cell{};
  // A small integer is held in the cell itself; other results go through NumberCell.
  if (TEngine::IsSmallInteger(r)) return Cell{NUM, TEngine::InlineNumber(static_cast<int32_t>(r))};
  return NumberCell(engine, r);
}

// A compound term c at address, evaluated by the full parse; kept apart so that number op number
// needs no large frame.
[[gnu::noinline]] Cell EvaluateCompound(TEngine& engine, int32_t address, Cell c) {
  Evaluator evaluator(engine);
  Cell number;
  // 1200 is the highest precedence an operator of the sequence may have, here and in the parse
  // below.
  if (c.tag == SEQ && evaluator.Numeric(c.value, engine.ElementCount(c.value), 1200, number)) return number;
  Cell result = evaluator.Evaluate(ParseExpression(engine, address, 1, 1200));
  // Evaluated parts may themselves be sequences; splicing them in gives one flat sequence.
  return result.tag == SEQ ? evaluator.Flatten(result) : result;
}

}  // namespace

bool IsNamedFunction(const std::string& name, size_t arity) {
  static const char* const unary[] = {"truncate", "integer", "round", "ceiling", "sign", "float",
                                      "float_integer_part", "float_fractional_part", "log", "tan", "atan",
                                      "asin", "acos", "succ", "msb"};
  static const char* const binary[] = {"min", "max", "atan2", "atan", "log", "copysign", "gcd"};
  if (arity == 1) return std::find(std::begin(unary), std::end(unary), name) != std::end(unary);
  if (arity == 2) return std::find(std::begin(binary), std::end(binary), name) != std::end(binary);
  return false;
}

Cell EvaluateCompoundTerm(TEngine& engine, int32_t address, Cell c) {
  if (c.tag == SEQ) {
    // The operations tried here compute alike whether or not a number is asked for, so the flag
    // plays no part.
    if (Cell sum = SimpleSum(engine, c.value); sum.tag == NUM) return sum;
  }
  return EvaluateCompound(engine, address, c);
}

Cell EvaluateNumber(TEngine& engine, int32_t address) {
  Cell c = engine.ReadHeap(engine.Deref(address));
  // Numbers, strings and unbound variables have nothing to compute and are returned as they are.
  if (c.tag != STR && c.tag != SEQ && c.tag != TUP && c.tag != ATOM) return c;
  // The flag is saved and put back, not simply cleared, so that an enclosing evaluation keeps its
  // setting. Left on, it would make a later =/2 on this thread compute terms it has to leave as
  // written.
  const bool outer = ArithmeticConstants;
  ArithmeticConstants = true;
  Cell value = c.tag == ATOM ? Evaluator(engine).Constant(c) : EvaluateCompoundTerm(engine, address, c);
  ArithmeticConstants = outer;
  return value;
}

Cell NumberCell(TEngine& engine, double value) {
  // NaN and infinity do not become number cells: exp(1000) gives the atom infinite, on which a
  // comparison fails.
  if (std::isnan(value)) return Cell{ATOM, engine.InternAtom("undefined")};
  if (std::isinf(value)) return Cell{ATOM, engine.InternAtom("infinite")};
  return Cell{NUM, engine.NumberForValue(value)};
}

// ---- is/2 and the comparisons

namespace {

BuiltinResult IsOnValues(TEngine& engine, Cell x, Cell y) {
  Cell left = x;  // an unbound variable evaluates to itself
  if (x.tag != REF) {
    // The evaluators take a heap address, so the argument's cell is first put on top of the heap.
    engine.PushHeap(x);
    left = EvaluateTerm(engine, engine.H);
  }
  engine.PushHeap(y);
  Cell value = EvaluateNumber(engine, engine.H);
  if (x.tag == REF) {
    engine.WriteHeap(x.value, value);
    // The binding is recorded on the trail so that backtracking can undo it.
    engine.TrailBinding(x.value);
    return BuiltinResult::Succeed;
  }
  return Result(UnifyPushed(engine, left, value));
}

BuiltinResult Compare(TEngine& engine, Cell x, Cell y, InlineBuiltinKind comparison) {
  engine.PushHeap(x);
  Cell a = EvaluateNumber(engine, engine.H);
  engine.PushHeap(y);
  Cell b = EvaluateNumber(engine, engine.H);
  // An operand without a numeric value, such as an unbound variable or the atom undefined, makes
  // the comparison fail and raises no error.
  if (a.tag != NUM || b.tag != NUM) return BuiltinResult::Fail;
  return Result(NumbersCompare(comparison, engine.NumberValue(a.value), engine.NumberValue(b.value)));
}

constexpr auto Less = InlineBuiltinKind::Less;
constexpr auto LessOrEqual = InlineBuiltinKind::LessOrEqual;
constexpr auto Greater = InlineBuiltinKind::Greater;
constexpr auto GreaterOrEqual = InlineBuiltinKind::GreaterOrEqual;

}  // namespace

BuiltinResult BuiltinIs(BuiltinContext& call) { return IsOnValues(call.engine, call.Arg(1), call.Arg(2)); }

// Runs a two-argument built-in straight on its cells, without a BuiltinContext, and recognises it
// by its executor's address. None means that nothing was run and the built-in must be called in
// the usual way.
Shortcut ArithmeticShortcut(TEngine& engine, BuiltinExecutor executor, const Cell& x, const Cell& y) {
  BuiltinResult result;
  if (executor == BuiltinIs) result = IsOnValues(engine, x, y);
  else if (executor == BuiltinLess) result = Compare(engine, x, y, Less);
  else if (executor == BuiltinLessOrEqual) result = Compare(engine, x, y, LessOrEqual);
  else if (executor == BuiltinGreater) result = Compare(engine, x, y, Greater);
  else if (executor == BuiltinGreaterOrEqual) result = Compare(engine, x, y, GreaterOrEqual);
  else if (executor == BuiltinUnify) result = Result(UnifyEvaluated(engine, x, y));
  else if (executor == BuiltinNotUnifiable) result = Result(!UnifyEvaluated(engine, x, y));
  else if (executor == BuiltinIdentical) result = Result(IdenticalEvaluated(engine, x, y));
  else if (executor == BuiltinNotIdentical) result = Result(!IdenticalEvaluated(engine, x, y));
  else return Shortcut::None;
  // There are just two outcomes here: whatever is not success counts as failure.
  return result == BuiltinResult::Succeed ? Shortcut::Succeed : Shortcut::Fail;
}

InlineBuiltinKind InlineBuiltinOf(const BuiltinRow* row) {
  // A null row, or a built-in whose flow is not Light, has no inline form. The rest are told by
  // their executor, so rows that share one get the same kind whatever their names.
  if (!row || row->flow != BuiltinFlow::Light) return InlineBuiltinKind::None;
  if (row->executor == BuiltinIs) return InlineBuiltinKind::Is;
  if (row->executor == BuiltinLess) return InlineBuiltinKind::Less;
  if (row->executor == BuiltinLessOrEqual) return InlineBuiltinKind::LessOrEqual;
  if (row->executor == BuiltinGreater) return InlineBuiltinKind::Greater;
  if (row->executor == BuiltinGreaterOrEqual) return InlineBuiltinKind::GreaterOrEqual;
  if (row->executor == BuiltinUnify) return InlineBuiltinKind::Unify;
  if (row->executor == BuiltinNotUnifiable) return InlineBuiltinKind::NotUnify;
  if (row->executor == BuiltinIdentical) return InlineBuiltinKind::Identical;
  if (row->executor == BuiltinNotIdentical) return InlineBuiltinKind::NotIdentical;
  if (row->executor == BuiltinVar) return InlineBuiltinKind::Var;
  if (row->executor == BuiltinNovar) return InlineBuiltinKind::Novar;
  if (row->executor == BuiltinAtom) return InlineBuiltinKind::Atom;
  if (row->executor == BuiltinAtomic) return InlineBuiltinKind::Atomic;
  if (row->executor == BuiltinInteger) return InlineBuiltinKind::Integer;
  if (row->executor == BuiltinNumber) return InlineBuiltinKind::Number;
  if (row->executor == BuiltinTrue) return InlineBuiltinKind::True;
  if (row->executor == BuiltinFail) return InlineBuiltinKind::Fail;
  return InlineBuiltinKind::None;
}

// Both this way and ArithmeticShortcut end in Compare, so a comparison comes out the same
// whichever is taken.
BuiltinResult BuiltinLess(BuiltinContext& call) { return Compare(call.engine, call.Arg(1), call.Arg(2), Less); }

BuiltinResult BuiltinLessOrEqual(BuiltinContext& call) {
  return Compare(call.engine, call.Arg(1), call.Arg(2), LessOrEqual);
}

BuiltinResult BuiltinGreater(BuiltinContext& call) { return Compare(call.engine, call.Arg(1), call.Arg(2), Greater); }

BuiltinResult BuiltinGreaterOrEqual(BuiltinContext& call) {
  return Compare(call.engine, call.Arg(1), call.Arg(2), GreaterOrEqual);
}

}  // namespace quorvel
