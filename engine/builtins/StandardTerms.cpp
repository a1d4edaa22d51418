/*
 * Orders terms by the standard order, whatever cell form the engine keeps them in. CompareStandard
 * dereferences both cells, has ViewStandard turn each into a kind with its name, number or
 * argument cells, and then recurses into the arguments. The view goes one level deep, so nested
 * terms are converted only when the comparison reaches them. Converting tuples and sequences can
 * push new cells on the heap, so a comparison may leave e.H higher than before.
 */
#include "StandardTerms.h"

#include "BuiltinFamilies.h"

namespace quorvel {

namespace {
// The cells of a SEQ or TUP up to its END.
std::vector<Cell> Elements(TEngine& e, int32_t first) {
  std::vector<Cell> cells;
  for (Cell c; first >= 1 && (c = e.ReadHeap(first)).tag != END; ++first) cells.push_back(c);
  return cells;
}

// Covers the half-open range from..to. A single cell is returned as it is, with nothing pushed;
// otherwise the run is copied to the top of the heap and closed by an END holding its length.
Cell NewSequence(TEngine& e, int32_t tag, const std::vector<Cell>& cells, size_t from, size_t to) {
  if (to - from == 1) return cells[from];
  int32_t start = e.H + 1;
  for (size_t i = from; i < to; ++i) e.PushHeap(cells[i]);
  e.PushHeap(Cell{END, static_cast<int32_t>(to - from)});
  return Cell{tag, start};
}
}  // namespace

StandardTerm ViewStandard(TEngine& e, Cell c) {
  c = e.DerefCell(c);
  StandardTerm t;
  double value = 0;
  switch (c.tag) {
    case REF: t.kind = StandardTerm::Variable; t.address = c.value; return t;
    case NUM: t.kind = StandardTerm::Number; t.number = e.NumberValue(c.value); return t;
    case ATOM: t.name = e.AtomName(c.value); return t;
    case NIL: t.name = "[]"; return t;
    case SSTR: t.name = e.QuotedText(c.value); return t;
    case DSTR: t.kind = StandardTerm::String; t.name = e.QuotedText(c.value); return t;
    case STR: {
      Cell f = e.ReadHeap(c.value);
      t.kind = StandardTerm::Compound;
      t.name = e.ReadTerm(f.tag).name;
      for (int32_t i = 1; i <= f.value; ++i) t.args.push_back(e.ReadHeap(c.value + i));
      return t;
    }
    case LIST:
      t.kind = StandardTerm::Compound;
      t.name = "[|]";
      t.args = {e.ReadHeap(c.value), e.ReadHeap(c.value + 1)};
      return t;
    case TUP: {
      std::vector<Cell> cells = Elements(e, c.value);
      if (cells.size() == 1) return ViewStandard(e, cells[0]);
      t.kind = StandardTerm::Compound;
      t.name = ",";
      if (cells.empty()) return t;
      // (a, b, c) becomes ','(a, (b, c)): the rest is a new tuple, which nests to the right when
      // viewed in turn.
      t.args = {cells[0], NewSequence(e, TUP, cells, 1, cells.size())};
      return t;
    }
    case SEQ: {
      if (SignedNumber(e, c, &value)) {
        t.kind = StandardTerm::Number;
        t.number = value;
        return t;
      }
      // start is taken before the splice, because the flattened copy begins at the next free cell.
      int32_t count = 0, start = e.H + 1;
      e.SpliceSequence(c.value, e.H, count);  // nested sequences flattened
      e.PushHeap(Cell{END, count});
      std::vector<Cell> cells = Elements(e, start);
      if (cells.size() == 1) return ViewStandard(e, cells[0]);
      t.kind = StandardTerm::Compound;
      int op = cells.size() > 1 && AnalyseGroups(e, start).size() == 1
                   ? PrincipalOperator(e, start, static_cast<int>(cells.size()))
                   : -1;
      if (op < 0) {  // terms side by side
        t.name = "..";
        t.args = cells;
        return t;
      }
      t.name = e.AtomName(e.DerefCell(cells[op]).value);
      // The operator's position decides the arity: a - b has op 1 and gives two arguments, while
      // an operator at either end gives one.
      if (op > 0) t.args.push_back(NewSequence(e, SEQ, cells, 0, op));
      if (op + 1 < static_cast<int>(cells.size())) t.args.push_back(NewSequence(e, SEQ, cells, op + 1, cells.size()));
      return t;
    }
    default:
      t.kind = StandardTerm::Atom;
      return t;
  }
}

int CompareStandard(TEngine& e, Cell a, Cell b) {
  a = e.DerefCell(a);
  b = e.DerefCell(b);
  if (a == b && a.tag != NUM) return 0;
  StandardTerm x = ViewStandard(e, a), y = ViewStandard(e, b);
  if (x.kind != y.kind) return x.kind < y.kind ? -1 : 1;
  switch (x.kind) {
    case StandardTerm::Variable: return x.address < y.address ? -1 : x.address > y.address;
    case StandardTerm::Number: return x.number < y.number ? -1 : x.number > y.number;
    case StandardTerm::Atom:
    case StandardTerm::String: return x.name.compare(y.name) < 0 ? -1 : x.name != y.name;
    case StandardTerm::Compound:
      // Arity outranks the name: z(1) comes before a(1, 2).
      if (x.args.size() != y.args.size()) return x.args.size() < y.args.size() ? -1 : 1;
      if (int c = x.name.compare(y.name)) return c < 0 ? -1 : 1;
      for (size_t i = 0; i < x.args.size(); ++i)
        if (int c = CompareStandard(e, x.args[i], y.args[i])) return c;
      return 0;
  }
  return 0;
}

}  // namespace quorvel
