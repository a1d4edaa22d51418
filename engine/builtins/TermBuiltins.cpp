// Term construction and inspection: ordchr/2, functor/3, arg/3, =../2 and name/2.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Arithmetic.h"
#include "BuiltinFamilies.h"

namespace quorvel {

namespace {

using R = BuiltinResult;

// The cell's value is its own heap index: H + 1 is read before the push, and H names the new cell
// after it.
Cell NewNil(TEngine& e) {
  e.PushHeap(Cell{NIL, e.H + 1});
  return Cell{NIL, e.H};
}

Cell AtomCell(TEngine& e, const std::string& name) { return Cell{ATOM, e.InternAtom(name)}; }

Cell IntegerCell(TEngine& e, long long v) { return NumberCell(e, static_cast<double>(v)); }

// 1, 2 or 3 for a quoted text of that many full stops and nothing else; 0 otherwise.
int DotsText(TEngine& e, Cell c) {
  // The result selects the kind of term in functor/3 and =../2: 1 for a list, 2 for a SEQ, 3 for a
  // TUP.
  if (c.tag != DSTR && c.tag != SSTR) return 0;
  std::string t = e.QuotedText(c.value);
  if (t.empty() || t.size() > 3 || t.find_first_not_of('.') != std::string::npos) return 0;
  return static_cast<int>(t.size());
}

// A list of the given cells on the heap (NIL when empty).
Cell BuildList(TEngine& e, const std::vector<Cell>& items) {
  if (items.empty()) return NewNil(e);
  // Each item is followed by its tail cell. Two items from index 101 give the item, LIST to 103,
  // the second item, and NIL at 104. The items must be complete beforehand, because a push in
  // between would break this run.
  int32_t start = e.H + 1;
  for (size_t i = 0; i < items.size(); ++i) {
    e.PushHeap(items[i]);
    if (i + 1 < items.size()) e.PushHeap(Cell{LIST, e.H + 2});
    else e.PushHeap(Cell{NIL, e.H + 1});
  }
  return Cell{LIST, start};
}

// A run of heap cells; count leaves out the closing END.
struct Span {
  int32_t first = 0;
  int32_t count = 0;
};

// The cells of a SEQ with nested SEQ cells flattened in; copied to the heap only when any are nested.
Span FlatCells(TEngine& e, int32_t first) {
  if (first < 1) return {};
  bool nested = false;
  int32_t n = 0;
  // The scan relies on a closing END. Cells are tested as stored, without dereferencing, so a SEQ
  // behind a reference does not count as nested here.
  for (Cell c; (c = e.ReadHeap(first + n)).tag != END; ++n) nested = nested || c.tag == SEQ;
  if (!nested) return {first, n};
  int32_t start = e.H + 1, count = 0;
  e.SpliceSequence(first, e.H, count);
  // The END cell carries the number of cells before it, as in the other sequences built here.
  e.PushHeap(Cell{END, count});
  return {start, count};
}

// Push one element of a new SEQ: a SEQ argument has its cells spliced in.
void PushSequenceElement(TEngine& e, Cell element, int32_t& count) {
  // The dereferenced cell serves to recognise a SEQ; any other element is pushed as it was given.
  // The count rises only when the push succeeds, so that the END cell written by the caller
  // matches.
  Cell d = e.DerefCell(element);
  if (d.tag == SEQ) e.SpliceSequence(d.value, e.H, count);
  else if (e.PushHeap(element)) ++count;
}

// Remove the choice point of a first entry that has only one answer.
void DropFirstEntry(BuiltinContext& call) {
  // A re-entry has no first-entry choice point to remove.
  if (call.reentry) return;
  auto& redo = call.engine.BuiltinRedoList;
  // The choice point is dropped only if a redo entry for this call position is found, which keeps
  // the list and the choice points in step.
  auto pending = std::find(redo.begin(), redo.end(), call.at);
  if (pending == redo.end()) return;
  redo.erase(pending);
  call.engine.DropChoicePoint();
  call.engine.FreshChoicePoint = false;
}

// How functor/3, arg/3 and =../2 see a SEQ: its flattened cells, and on a first entry of a
// single group of several cells the position of the principal operator (the operator view).
struct SequenceView {
  Span cells;
  int op = -1;  // position of the principal operator; -1 for the raw view
  bool HasLeft() const { return op > 0; }
  bool HasRight() const { return op >= 0 && op < cells.count - 1; }
  // For a + b, op is 1 of 3 cells and both sides exist, giving 2. For a prefix operator before one
  // cell, op is 0 of 2 and the result is 1.
  int Operands() const { return (HasLeft() ? 1 : 0) + (HasRight() ? 1 : 0); }
};

// On a first entry with a principal operator the choice point stays, so that backtracking into the
// call can deliver the raw view as a second answer. With reentry set, the operator is not looked
// for again.
SequenceView ViewSequence(BuiltinContext& call, Cell seq) {
  TEngine& e = call.engine;
  SequenceView view;
  view.cells = FlatCells(e, seq.value);
  bool oneGroup = false;
  if (view.cells.count > 0) oneGroup = AnalyseGroups(e, view.cells.first).size() == 1;
  if (!call.reentry && oneGroup && view.cells.count > 1)
    view.op = PrincipalOperator(e, view.cells.first, view.cells.count);
  // Without a usable operator the raw view is the sole answer, so the choice point must go now or
  // the same answer would come twice.
  if (view.op < 0 || view.op >= view.cells.count) {
    view.op = -1;
    DropFirstEntry(call);
  }
  return view;
}

// An operand of the operator view: one cell as it is, several as a new SEQ.
Cell Operand(TEngine& e, int32_t first, int32_t count) {
  // Callers make sure the side exists, so count is at least 1 here. A single cell is not wrapped,
  // which lets an operand a come back as a and not as a SEQ of one cell.
  if (count == 1) return e.ReadHeap(first);
  int32_t start = e.H + 1;
  for (int32_t i = 0; i < count; ++i) e.PushHeap(e.ReadHeap(first + i));
  e.PushHeap(Cell{END, count});
  return Cell{SEQ, start};
}

Cell LeftOperand(TEngine& e, const SequenceView& v) { return Operand(e, v.cells.first, v.op); }
Cell RightOperand(TEngine& e, const SequenceView& v) {
  // Skips the cells up to and including the operator. With 4 cells and op at 1, the right operand
  // starts at the third cell and has 4 - 1 - 1 = 2 cells.
  return Operand(e, v.cells.first + v.op + 1, v.cells.count - v.op - 1);
}
Cell OperatorCell(TEngine& e, const SequenceView& v) { return e.DerefCell(e.ReadHeap(v.cells.first + v.op)); }

// A new SEQ or TUP of the given cells.
Cell BuildSequence(TEngine& e, int32_t tag, const std::vector<Cell>& cells, bool flatten) {
  // The returned cell points at the first element, as there is no header. Flattening is requested
  // for a SEQ; a TUP keeps a SEQ argument as one element.
  int32_t start = e.H + 1, count = 0;
  for (Cell c : cells) {
    if (flatten) PushSequenceElement(e, c, count);
    else if (e.PushHeap(c)) ++count;
  }
  e.PushHeap(Cell{END, count});
  return Cell{tag, start};
}

Cell BuildCompound(TEngine& e, const std::string& name, const std::vector<Cell>& args) {
  int32_t symbol = e.RegisterSymbol(name, static_cast<int>(args.size()));
  // The header cell holds the symbol as its tag and the arity as its value. Arguments follow
  // directly, so argument k lies at the header's index plus k, which functor/3, arg/3 and =../2
  // rely on.
  e.PushHeap(Cell{symbol, static_cast<int32_t>(args.size())});
  int32_t functor = e.H;
  for (Cell a : args) e.PushHeap(a);
  return Cell{STR, functor};
}

// The first operator (not function) entry with this name and arity; 0 when none.
int OperatorEntryFor(TEngine& e, const std::string& name, int arity) {
  // Entries are numbered from 1, which leaves 0 free to mean none.
  for (int n = 1; n <= e.Operators.Count(); ++n) {
    const OperatorEntry& op = e.Operators.Entry(n);
    if (op.kind == OperatorEntry::Operator && op.arity == arity && SameName(op.name, name)) return n;
  }
  return 0;
}

Cell FunctorName(TEngine& e, Cell functor) { return AtomCell(e, e.ReadTerm(functor.tag).name); }

// A whole text that reads as a decimal number: sign, digits, fraction, exponent.
bool ReadsAsNumber(const std::string& t) {
  size_t i = 0, n = t.size();
  if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
  // Digits on both sides of the point are counted together, so "5." and ".5" pass while "." and
  // "+" fail.
  size_t digits = 0;
  while (i < n && std::isdigit(static_cast<unsigned char>(t[i]))) ++i, ++digits;
  if (i < n && t[i] == '.') {
    ++i;
    while (i < n && std::isdigit(static_cast<unsigned char>(t[i]))) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < n && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
    size_t exponent = 0;
    while (i < n && std::isdigit(static_cast<unsigned char>(t[i]))) ++i, ++exponent;
    // An exponent mark needs at least one digit: "1e5" passes, "1e" and "1e+" fail.
    if (exponent == 0) return false;
  }
  return i == n;
}

bool IsIdentifier(const std::string& t) {
  if (t.empty() || t[0] < 'a' || t[0] > 'z') return false;
  return std::all_of(t.begin(), t.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

// The text name/2 takes apart for a number: general format without trailing zeros.
std::string NumberName(double v) {
  // Also catches negative zero, which the format below would print with a sign.
  if (v == 0) return "0";
  char text[64];
  // Fifteen significant digits hide binary rounding: the sum of 0.1 and 0.2 comes out as 0.3.
  std::snprintf(text, sizeof text, "%.15g", v);
  return text;
}

// One character of a name/2 list element: an atom of one character, a digit, a one-character text.
bool ElementChar(TEngine& e, Cell c, char& out) {
  switch (c.tag) {
    case ATOM: {
      const std::string& name = e.AtomName(c.value);
      if (name.size() != 1) return false;
      out = name[0];
      return true;
    }
    case NUM: {
      double v = e.NumberValue(c.value);
      if (std::fabs(v) > 256) return false;
      double d = std::floor(v);
      // The value is rounded down first, so 3.7 counts as the digit 3, while -0.5 becomes -1 and
      // fails.
      if (d < 0 || d > 9) return false;
      out = static_cast<char>('0' + static_cast<int>(d));
      return true;
    }
    case DSTR:
    case SSTR: {
      std::string t = e.QuotedText(c.value);
      if (t.size() != 1) return false;
      out = t[0];
      return true;
    }
    default: return false;
  }
}

}  // namespace

BuiltinResult BuiltinOrdchr(BuiltinContext& call) {
  TEngine& e = call.engine;
  Cell c = call.Arg(1), code = call.Arg(2);
  if (code.tag != REF && code.tag != NUM) return R::Fail;
  std::string text;
  switch (c.tag) {
    case REF: {
      // With the character unbound, the code must be known and lie in 1 to 127. The opposite
      // direction below can yield codes up to 255.
      std::optional<int64_t> k = call.Integer(2, 1, 127);
      if (!k) return R::Fail;
      return call.Return(c, call.NewText(std::string(1, static_cast<char>(*k))));
    }
    case ATOM: text = e.AtomName(c.value); break;
    case NUM: {
      // the decimal text of anything but a digit is longer than one character
      std::optional<int64_t> d = call.Integer(1, 0, 9);
      if (!d) return R::Fail;
      text = std::string(1, static_cast<char>('0' + *d));
      break;
    }
    case DSTR:
    case SSTR: text = e.QuotedText(c.value); break;
    default: return R::Fail;
  }
  if (text.size() != 1) return R::Fail;
  // The cast through unsigned char keeps bytes above 127 from becoming negative codes.
  return call.Return(code, IntegerCell(e, static_cast<unsigned char>(text[0])));
}

BuiltinResult BuiltinFunctor(BuiltinContext& call) {
  TEngine& e = call.engine;
  Cell t = call.Arg(1), name = call.Arg(2), arity = call.Arg(3);
  // A term other than a SEQ has one answer, so the choice point goes before any branch can return.
  if (t.tag != SEQ) DropFirstEntry(call);
  // Unifies the name first and builds the arity cell only if that succeeds. A cell with tag 0
  // makes the answer fail.
  auto answer = [&](Cell n, long long a) {
    return Result(n.tag != 0 && call.Unify(name, n) && call.Unify(arity, IntegerCell(e, a)));
  };
  switch (t.tag) {
    case REF: {
      // An unbound term is built from name and arity, so the arity must be a known integer from 0
      // to 255.
      std::optional<int64_t> k = call.Integer(3, 0, 255);
      if (!k) return R::Fail;
      int n = static_cast<int>(*k);
      if (name.tag == ATOM) {
        const std::string& atom = e.AtomName(name.value);
        // Operators are looked up for arity 1 and 2 alone. A match that is not of kind Operator
        // falls through to an ordinary compound.
        int op = (n == 1 || n == 2) ? e.Operators.Lookup(atom, n) : 0;
        if (op && e.Operators.Entry(op).kind == OperatorEntry::Operator) {
          const OperatorEntry& entry = e.Operators.Entry(op);
          // The count starts at 1 for the operator itself. An entry with both sides gives
          // variable, name, variable and END with 3; the pushes must keep this order.
          int32_t start = e.H + 1, count = 1;
          if (entry.left) call.NewVariable(), ++count;
          e.PushHeap(name);
          if (entry.right) call.NewVariable(), ++count;
          e.PushHeap(Cell{END, count});
          return call.Return(t, Cell{SEQ, start});
        }
        if (n > 0) {
          // Same layout as BuildCompound, with fresh variables for arguments: the header must be
          // pushed first and its index kept before the variables follow.
          e.PushHeap(Cell{e.RegisterSymbol(atom, n), n});
          int32_t functor = e.H;
          for (int i = 0; i < n; ++i) call.NewVariable();
          return call.Return(t, Cell{STR, functor});
        }
        return Result(call.Unify(t, name) && call.Unify(arity, IntegerCell(e, 0)));
      }
      // A number can be a name for arity 0 only; the unification with 0 rejects the rest.
      if (name.tag == NUM) return Result(call.Unify(t, name) && call.Unify(arity, IntegerCell(e, 0)));
      switch (DotsText(e, name)) {
        case 1:
          // One full stop names lists: arity 0 gives NIL, arity 2 a pair of fresh variables for
          // head and tail, and any other arity fails.
          if (n == 0) return call.Return(t, NewNil(e));
          if (n != 2) return R::Fail;
          {
            int32_t start = e.H + 1;
            call.NewVariable();
            call.NewVariable();
            return call.Return(t, Cell{LIST, start});
          }
        case 2:
        case 3: {
          int32_t start = e.H + 1;
          for (int i = 0; i < n; ++i) call.NewVariable();
          // The END follows the n variables directly. For n = 0 it is the whole sequence, and the
          // result is an empty SEQ or TUP.
          e.PushHeap(Cell{END, n});
          return call.Return(t, Cell{DotsText(e, name) == 2 ? SEQ : TUP, start});
        }
        default: return R::Fail;
      }
    }
    case STR: {
      Cell functor = e.ReadHeap(t.value);
      return answer(FunctorName(e, functor), functor.value);
    }
    case LIST: return answer(call.NewText("."), 2);
    case NIL: return answer(call.NewText("."), 0);
    case SEQ: {
      SequenceView view = ViewSequence(call, t);
      // For a + b the first answer is the operator with arity 2. The raw view then answers ".."
      // with arity 3, since the operator is counted as a cell.
      if (view.op >= 0) return answer(OperatorCell(e, view), view.Operands());
      if (view.cells.count == 0) return R::Fail;
      return answer(call.NewText(".."), view.cells.count);
    }
    case TUP: return answer(call.NewText("..."), e.ElementCount(t.value));
    case ATOM:
    case NUM:
    case DSTR:
    case SSTR: return answer(t, 0);
    default: return R::Fail;
  }
}

BuiltinResult BuiltinArg(BuiltinContext& call) {
  TEngine& e = call.engine;
  Cell t = call.Arg(2), a = call.Arg(3);
  if (t.tag != SEQ) DropFirstEntry(call);
  std::optional<int64_t> position = call.Integer(1, 1, 255);
  if (!position) return R::Fail;
  int32_t k = static_cast<int32_t>(*position);
  switch (t.tag) {
    case STR:
      // The header's value is the arity, which bounds k.
      if (e.ReadHeap(t.value).value < k) return R::Fail;
      return call.Return(a, e.ReadHeap(t.value + k));
    case LIST:
      if (k > 2) return R::Fail;
      // The head lies at the list's index and the tail right after it, for k of 1 and 2.
      return call.Return(a, e.ReadHeap(t.value + k - 1));
    case SEQ: {
      SequenceView view = ViewSequence(call, t);
      if (view.op >= 0) {
        if (view.HasLeft() && view.HasRight()) {
          if (k > 2) return R::Fail;
          return call.Return(a, k == 1 ? LeftOperand(e, view) : RightOperand(e, view));
        }
        // With one operand, position 1 means that operand, whichever side of the operator it is
        // on.
        if (k != 1) return R::Fail;
        return call.Return(a, view.HasLeft() ? LeftOperand(e, view) : RightOperand(e, view));
      }
      // The raw view counts flattened cells, the operator included, so in a + b position 2 is the
      // operator itself.
      if (view.cells.count < k) return R::Fail;
      return call.Return(a, e.ReadHeap(view.cells.first + k - 1));
    }
    case TUP:
      if (e.ElementCount(t.value) < k) return R::Fail;
      return call.Return(a, e.ReadHeap(t.value + k - 1));
    default: return R::Fail;
  }
}

BuiltinResult BuiltinUniv(BuiltinContext& call) {
  TEngine& e = call.engine;
  Cell t = call.Arg(1), list = call.Arg(2);
  if (t.tag != SEQ) DropFirstEntry(call);
  switch (t.tag) {
    case REF: {
      if (list.tag != LIST) return R::Fail;
      Cell f = e.DerefCell(e.ReadHeap(list.value));
      std::vector<Cell> args;
      Cell rest = e.DerefCell(e.ReadHeap(list.value + 1));
      while (rest.tag == LIST) {
        // A 128th argument makes the call fail.
        if (args.size() == 127) return R::Fail;
        args.push_back(e.ReadHeap(rest.value));
        rest = e.DerefCell(e.ReadHeap(rest.value + 1));
      }
      // The list must end in NIL; an unbound or other tail leaves the arguments unknown and fails.
      if (rest.tag != NIL) return R::Fail;
      if (f.tag == ATOM) {
        const std::string name = e.AtomName(f.value);
        if (int op = args.empty() ? 0 : OperatorEntryFor(e, name, static_cast<int>(args.size()))) {
          const OperatorEntry& entry = e.Operators.Entry(op);
          int32_t start = e.H + 1, count = 0;
          size_t next = 0;
          // The entry's sides decide where operands go: [+, a, b] becomes a + b, while an entry
          // with a right side alone puts its argument after the operator. SEQ arguments are
          // spliced in.
          if (entry.left && next < args.size()) PushSequenceElement(e, args[next++], count);
          e.PushHeap(f);
          ++count;
          if (entry.right && next < args.size()) PushSequenceElement(e, args[next++], count);
          e.PushHeap(Cell{END, count});
          // Splicing can bring in cells that do not form one term with the operator, so the result
          // must analyse as a single group.
          if (AnalyseGroups(e, start).size() != 1) return R::Fail;
          return call.Return(t, Cell{SEQ, start});
        }
        if (args.empty()) return call.Return(t, f);
        return call.Return(t, BuildCompound(e, name, args));
      }
      if (f.tag == NUM) return Result(args.empty() && call.Unify(t, f));
      switch (DotsText(e, f)) {
        case 1:
          if (args.empty()) return call.Return(t, NewNil(e));
          // The answer is the tail of the given list, that is, the one-element list holding the
          // argument.
          if (args.size() == 1) return call.Return(t, e.ReadHeap(list.value + 1));
          if (args.size() == 2) {
            // With two arguments the second becomes the tail, so it must already be a list or NIL.
            Cell tail = e.DerefCell(args[1]);
            if (tail.tag != LIST && tail.tag != NIL) return R::Fail;
            int32_t start = e.H + 1;
            e.PushHeap(args[0]);
            e.PushHeap(args[1]);
            return call.Return(t, Cell{LIST, start});
          }
          return R::Fail;
        case 2:
        case 3:
          if (args.empty()) return R::Fail;
          return Result(call.Unify(t, DotsText(e, f) == 2 ? BuildSequence(e, SEQ, args, true)
                                                          : BuildSequence(e, TUP, args, false)));
        default:
          if (f.tag == DSTR || f.tag == SSTR) return Result(args.empty() && call.Unify(t, f));
          return R::Fail;
      }
    }
    case STR: {
      Cell functor = e.ReadHeap(t.value);
      std::vector<Cell> items{FunctorName(e, functor)};
      // Argument cells start one past the header, hence the count from 1 up to and including the
      // arity.
      for (int32_t i = 1; i <= functor.value; ++i) items.push_back(e.ReadHeap(t.value + i));
      return call.Return(list, BuildList(e, items));
    }
    case LIST:
      return call.Return(list, BuildList(e, {call.NewText("."), e.ReadHeap(t.value), e.ReadHeap(t.value + 1)}));
    case NIL: return call.Return(list, BuildList(e, {call.NewText(".")}));
    case SEQ: {
      SequenceView view = ViewSequence(call, t);
      std::vector<Cell> items;
      if (view.op >= 0) {
        // The operands are finished, with any new SEQ on the heap, before BuildList starts its own
        // run of cells. The order is operator, left, right.
        items.push_back(OperatorCell(e, view));
        if (view.HasLeft()) items.push_back(LeftOperand(e, view));
        if (view.HasRight()) items.push_back(RightOperand(e, view));
      } else {
        if (view.cells.count == 0) return R::Fail;
        items.push_back(call.NewText(".."));
        for (int32_t i = 0; i < view.cells.count; ++i) items.push_back(e.ReadHeap(view.cells.first + i));
      }
      return call.Return(list, BuildList(e, items));
    }
    case TUP: {
      int32_t n = e.ElementCount(t.value);
      if (n == 0) return R::Fail;
      std::vector<Cell> items{call.NewText("...")};
      for (int32_t i = 0; i < n; ++i) items.push_back(e.ReadHeap(t.value + i));
      return call.Return(list, BuildList(e, items));
    }
    case ATOM:
    case NUM:
    case DSTR:
    case SSTR:
      // The answer is a list of one item, so a second argument that is neither a variable nor a
      // list fails before anything is built.
      if (list.tag != REF && list.tag != LIST) return R::Fail;
      return call.Return(list, BuildList(e, {t}));
    default: return R::Fail;
  }
}

BuiltinResult BuiltinName(BuiltinContext& call) {
  TEngine& e = call.engine;
  Cell x = call.Arg(1), list = call.Arg(2);
  if (x.tag == REF) {
    if (list.tag == NIL) return call.Return(x, call.NewText(""));
    if (list.tag != LIST) return R::Fail;
    std::string text;
    Cell rest = list;
    while (rest.tag == LIST) {
      char c;
      // Dereferences each element and fails on the first that is not one character, or once 65535
      // characters have been collected.
      if (text.size() >= 65535 || !ElementChar(e, e.DerefCell(e.ReadHeap(rest.value)), c)) return R::Fail;
      text += c;
      rest = e.DerefCell(e.ReadHeap(rest.value + 1));
    }
    if (rest.tag != NIL) return R::Fail;
    Cell result;
    // The order of tests decides the kind: over 32 characters gives a quoted text whatever it
    // contains, then "ab" gives an atom, "-12" a number and "A1" a quoted text. The list had at
    // least one element, so text[0] exists.
    if (text.size() > 32) result = call.NewText(text);
    else if (IsIdentifier(text)) result = AtomCell(e, text);
    else if ((text[0] == '+' || text[0] == '-' || std::isdigit(static_cast<unsigned char>(text[0]))) &&
             ReadsAsNumber(text))
      result = Cell{NUM, e.InternNumber(text)};
    else result = call.NewText(text);
    return call.Return(x, result);
  }

  // An atom is tried first, then a number, including a signed one, then a text. The quoted flag is
  // set for the last case alone and selects the looser character rules below.
  std::optional<std::string> text = call.Atom(1);
  bool quoted = false;
  if (std::optional<double> v = text ? std::nullopt : NumericValue(e, x)) {
    text = NumberName(*v);
  } else if (!text) {
    text = call.Text(1);
    quoted = text.has_value();
  }
  if (!text) return R::Fail;
  // a second argument that cannot be a list is left alone
  if (list.tag != REF && list.tag != LIST && !(quoted && list.tag == NIL)) return R::Succeed;

  std::vector<Cell> items;
  // Digits become numbers. From a quoted text, lowercase letters and the listed signs become atoms
  // and other characters one-character texts. Otherwise some characters fail the whole call, and
  // capitals, the underscore and the full stop become texts: 12.5 gives 1, 2, ".", 5.
  for (char ch : *text) {
    unsigned char c = static_cast<unsigned char>(ch);
    std::string one(1, ch);
    if (std::isdigit(c)) items.push_back(IntegerCell(e, c - '0'));
    else if (quoted) items.push_back((c >= 'a' && c <= 'z') || std::strchr("#$&:?@^~", c) ? AtomCell(e, one) : call.NewText(one));
    else if (c <= 34 || c >= 127 || std::strchr("%'(),;=[]`{|}", c)) return R::Fail;
    else if ((c >= 'A' && c <= 'Z') || c == '_' || c == '.') items.push_back(call.NewText(one));
    else items.push_back(AtomCell(e, one));
  }
  // An empty text leaves no items, and the list is NIL.
  return call.Return(list, BuildList(e, items));
}

}  // namespace quorvel
