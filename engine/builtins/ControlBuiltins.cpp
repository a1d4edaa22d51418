// Type tests, unification and identity, term construction and inspection, call/1 and the control built-ins.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "Arithmetic.h"
#include "BuiltinFamilies.h"

namespace quorvel {

namespace {

using R = BuiltinResult;

R Result(bool ok) { return ok ? R::Succeed : R::Fail; }

Cell FreshVariable(TEngine& e) {
  e.PushHeap(Cell{REF, e.H + 1});
  return Cell{REF, e.H};
}

Cell NewText(TEngine& e, const std::string& text) {
  int32_t n = e.NewQuotedString();
  if (n) e.AppendQuotedText(n, text);
  return Cell{SSTR, n};
}

Cell NewNil(TEngine& e) {
  e.PushHeap(Cell{NIL, e.H + 1});
  return Cell{NIL, e.H};
}

Cell AtomCell(TEngine& e, const std::string& name) { return Cell{ATOM, e.InternAtom(name)}; }

Cell IntegerCell(TEngine& e, long long v) { return NumberCell(e, static_cast<double>(v)); }

bool IsText(Cell c) { return c.tag == DSTR || c.tag == SSTR; }

// 1, 2 or 3 for a quoted text of that many full stops and nothing else; 0 otherwise.
int DotsText(TEngine& e, Cell c) {
  if (!IsText(c)) return 0;
  std::string t = e.QuotedText(c.value);
  if (t.empty() || t.size() > 3 || t.find_first_not_of('.') != std::string::npos) return 0;
  return static_cast<int>(t.size());
}

// A SEQ of exactly a "+" or "-" atom and a number.
bool SignedNumber(TEngine& e, Cell c, double* value = nullptr) {
  if (c.tag != SEQ || c.value < 1) return false;
  Cell sign = e.ReadHeap(c.value), number = e.ReadHeap(c.value + 1), end = e.ReadHeap(c.value + 2);
  if (sign.tag != ATOM || number.tag != NUM || end.tag != END) return false;
  const std::string& s = e.AtomName(sign.value);
  if (s != "+" && s != "-") return false;
  if (value) *value = s == "-" ? -e.NumberValue(number.value) : e.NumberValue(number.value);
  return true;
}

bool NumericValue(TEngine& e, Cell c, double& value) {
  if (c.tag == NUM) {
    value = e.NumberValue(c.value);
    return true;
  }
  return SignedNumber(e, c, &value);
}

// A list of the given cells on the heap (NIL when empty).
Cell BuildList(TEngine& e, const std::vector<Cell>& items) {
  if (items.empty()) return NewNil(e);
  int32_t start = e.H + 1;
  for (size_t i = 0; i < items.size(); ++i) {
    e.PushHeap(items[i]);
    if (i + 1 < items.size()) e.PushHeap(Cell{LIST, e.H + 2});
    else e.PushHeap(Cell{NIL, e.H + 1});
  }
  return Cell{LIST, start};
}

struct Span {
  int32_t first = 0;
  int32_t count = 0;
};

// Push the cells from `p` on, splicing nested SEQ cells in; cells above `limit` are not read.
void SpliceCells(TEngine& e, int32_t p, int32_t limit, int32_t& count) {
  for (; p >= 1 && p <= limit; ++p) {
    Cell c = e.ReadHeap(p);
    if (c.tag == END) return;
    if (c.tag == SEQ) SpliceCells(e, c.value, limit, count);
    else if (e.PushHeap(c)) ++count;
  }
}

// The cells of a SEQ with nested SEQ cells flattened in; copied to the heap only when any are nested.
Span FlatCells(TEngine& e, int32_t first) {
  if (first < 1) return {};
  bool nested = false;
  int32_t n = 0;
  for (Cell c; (c = e.ReadHeap(first + n)).tag != END; ++n) nested = nested || c.tag == SEQ;
  if (!nested) return {first, n};
  int32_t start = e.H + 1, count = 0;
  SpliceCells(e, first, e.H, count);
  e.PushHeap(Cell{END, count});
  return {start, count};
}

// Push one element of a new SEQ: a SEQ argument has its cells spliced in.
void PushSequenceElement(TEngine& e, Cell element, int32_t& count) {
  Cell d = e.DerefCell(element);
  if (d.tag == SEQ) SpliceCells(e, d.value, e.H, count);
  else if (e.PushHeap(element)) ++count;
}

// Remove the choice point of a first entry that has only one answer.
void DropFirstEntry(BuiltinContext& call) {
  if (call.reentry) return;
  auto& redo = call.engine.BuiltinRedoList;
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
  int Operands() const { return (HasLeft() ? 1 : 0) + (HasRight() ? 1 : 0); }
};

SequenceView ViewSequence(BuiltinContext& call, Cell seq) {
  TEngine& e = call.engine;
  SequenceView view;
  view.cells = FlatCells(e, seq.value);
  bool oneGroup = false;
  if (view.cells.count > 0) oneGroup = AnalyseGroups(e, view.cells.first).size() == 1;
  if (!call.reentry && oneGroup && view.cells.count > 1)
    view.op = PrincipalOperator(e, view.cells.first, view.cells.count);
  if (view.op < 0 || view.op >= view.cells.count) {
    view.op = -1;
    DropFirstEntry(call);
  }
  return view;
}

// An operand of the operator view: one cell as it is, several as a new SEQ.
Cell Operand(TEngine& e, int32_t first, int32_t count) {
  if (count == 1) return e.ReadHeap(first);
  int32_t start = e.H + 1;
  for (int32_t i = 0; i < count; ++i) e.PushHeap(e.ReadHeap(first + i));
  e.PushHeap(Cell{END, count});
  return Cell{SEQ, start};
}

Cell LeftOperand(TEngine& e, const SequenceView& v) { return Operand(e, v.cells.first, v.op); }
Cell RightOperand(TEngine& e, const SequenceView& v) {
  return Operand(e, v.cells.first + v.op + 1, v.cells.count - v.op - 1);
}
Cell OperatorCell(TEngine& e, const SequenceView& v) { return e.DerefCell(e.ReadHeap(v.cells.first + v.op)); }

// A new SEQ or TUP of the given cells.
Cell BuildSequence(TEngine& e, int32_t tag, const std::vector<Cell>& cells, bool flatten) {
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
  e.PushHeap(Cell{symbol, static_cast<int32_t>(args.size())});
  int32_t functor = e.H;
  for (Cell a : args) e.PushHeap(a);
  return Cell{STR, functor};
}

// The first operator (not function) entry with this name and arity; 0 when none.
int OperatorEntryFor(TEngine& e, const std::string& name, int arity) {
  for (int n = 1; n <= e.Operators.Count(); ++n) {
    const OperatorEntry& op = e.Operators.Entry(n);
    if (op.kind == OperatorEntry::Operator && op.arity == arity && SameName(op.name, name)) return n;
  }
  return 0;
}

Cell FunctorName(TEngine& e, Cell functor) { return AtomCell(e, e.ReadTerm(functor.tag).name); }

std::mt19937_64& Generator() {
  static std::mt19937_64 generator(static_cast<uint64_t>(
      std::chrono::high_resolution_clock::now().time_since_epoch().count()) ^ std::random_device{}());
  return generator;
}

long long RandomBelow(long long bound) {
  return std::uniform_int_distribution<long long>(0, bound - 1)(Generator());
}

// A whole text that reads as a decimal number: sign, digits, fraction, exponent.
bool ReadsAsNumber(const std::string& t) {
  size_t i = 0, n = t.size();
  if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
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
    if (exponent == 0) return false;
  }
  return i == n;
}

bool IsIdentifier(const std::string& t) {
  if (t.empty() || t[0] < 'a' || t[0] > 'z') return false;
  return std::all_of(t.begin(), t.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// The text name/2 takes apart for a number: general format without trailing zeros.
std::string NumberName(double v) {
  if (v == 0) return "0";
  char text[64];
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

BuiltinResult BuiltinTrue(BuiltinContext& call) {
  (void)call;
  return R::Succeed;
}

BuiltinResult BuiltinFail(BuiltinContext& call) {
  (void)call;
  return R::Fail;
}

BuiltinResult BuiltinVar(BuiltinContext& call) { return Result(call.Arg(1).tag == REF); }

BuiltinResult BuiltinNovar(BuiltinContext& call) { return Result(call.Arg(1).tag != REF); }

BuiltinResult BuiltinAtom(BuiltinContext& call) { return Result(call.Arg(1).tag == ATOM); }

BuiltinResult BuiltinAtomic(BuiltinContext& call) {
  Cell c = call.Arg(1);
  return Result(c.tag == ATOM || c.tag == NUM || SignedNumber(call.engine, c));
}

BuiltinResult BuiltinInteger(BuiltinContext& call) {
  double v;
  if (!NumericValue(call.engine, call.Arg(1), v)) return R::Fail;
  return Result(std::fabs(v) <= 2147483647.0 && std::floor(v) == v);
}

BuiltinResult BuiltinNumber(BuiltinContext& call) {
  double v;
  return Result(NumericValue(call.engine, call.Arg(1), v));
}

BuiltinResult BuiltinOrdchr(BuiltinContext& call) {
  TEngine& e = call.engine;
  Cell c = call.Arg(1), code = call.Arg(2);
  if (code.tag != REF && code.tag != NUM) return R::Fail;
  std::string text;
  switch (c.tag) {
    case REF: {
      if (code.tag != NUM) return R::Fail;
      double k = std::floor(e.NumberValue(code.value));
      if (k < 1 || k > 127) return R::Fail;
      return Result(call.Unify(c, NewText(e, std::string(1, static_cast<char>(k)))));
    }
    case ATOM: text = e.AtomName(c.value); break;
    case NUM: {
      double d = std::floor(e.NumberValue(c.value));
      if (d < 0 || d > 9) return R::Fail;  // the decimal text of anything else is longer than one character
      text = std::string(1, static_cast<char>('0' + static_cast<int>(d)));
      break;
    }
    case DSTR:
    case SSTR: text = e.QuotedText(c.value); break;
    default: return R::Fail;
  }
  if (text.size() != 1) return R::Fail;
  return Result(call.Unify(code, IntegerCell(e, static_cast<unsigned char>(text[0]))));
}

BuiltinResult BuiltinFunctor(BuiltinContext& call) {
  TEngine& e = call.engine;
  Cell t = call.Arg(1), name = call.Arg(2), arity = call.Arg(3);
  if (t.tag != SEQ) DropFirstEntry(call);
  auto answer = [&](Cell n, long long a) { return Result(call.Unify(name, n) && call.Unify(arity, IntegerCell(e, a))); };
  switch (t.tag) {
    case REF: {
      if (arity.tag != NUM) return R::Fail;
      double k = std::floor(e.NumberValue(arity.value));
      if (k < 0 || k > 255) return R::Fail;
      int n = static_cast<int>(k);
      if (name.tag == ATOM) {
        const std::string& atom = e.AtomName(name.value);
        int op = (n == 1 || n == 2) ? e.Operators.Lookup(atom, n) : 0;
        if (op && e.Operators.Entry(op).kind == OperatorEntry::Operator) {
          const OperatorEntry& entry = e.Operators.Entry(op);
          int32_t start = e.H + 1, count = 1;
          if (entry.left) FreshVariable(e), ++count;
          e.PushHeap(name);
          if (entry.right) FreshVariable(e), ++count;
          e.PushHeap(Cell{END, count});
          return Result(call.Unify(t, Cell{SEQ, start}));
        }
        if (n > 0) {
          e.PushHeap(Cell{e.RegisterSymbol(atom, n), n});
          int32_t functor = e.H;
          for (int i = 0; i < n; ++i) FreshVariable(e);
          return Result(call.Unify(t, Cell{STR, functor}));
        }
        return Result(call.Unify(t, name) && call.Unify(arity, IntegerCell(e, 0)));
      }
      if (name.tag == NUM) return Result(call.Unify(t, name) && call.Unify(arity, IntegerCell(e, 0)));
      switch (DotsText(e, name)) {
        case 1:
          if (n == 0) return Result(call.Unify(t, NewNil(e)));
          if (n != 2) return R::Fail;
          {
            int32_t start = e.H + 1;
            FreshVariable(e);
            FreshVariable(e);
            return Result(call.Unify(t, Cell{LIST, start}));
          }
        case 2:
        case 3: {
          int32_t start = e.H + 1;
          for (int i = 0; i < n; ++i) FreshVariable(e);
          e.PushHeap(Cell{END, n});
          return Result(call.Unify(t, Cell{DotsText(e, name) == 2 ? SEQ : TUP, start}));
        }
        default: return R::Fail;
      }
    }
    case STR: {
      Cell functor = e.ReadHeap(t.value);
      return answer(FunctorName(e, functor), functor.value);
    }
    case LIST: return answer(NewText(e, "."), 2);
    case NIL: return answer(NewText(e, "."), 0);
    case SEQ: {
      SequenceView view = ViewSequence(call, t);
      if (view.op >= 0) return answer(OperatorCell(e, view), view.Operands());
      if (view.cells.count == 0) return R::Fail;
      return answer(NewText(e, ".."), view.cells.count);
    }
    case TUP: return answer(NewText(e, "..."), e.ElementCount(t.value));
    case ATOM:
    case NUM:
    case DSTR:
    case SSTR: return answer(t, 0);
    default: return R::Fail;
  }
}

BuiltinResult BuiltinArg(BuiltinContext& call) {
  TEngine& e = call.engine;
  Cell position = call.Arg(1), t = call.Arg(2), a = call.Arg(3);
  if (t.tag != SEQ) DropFirstEntry(call);
  if (position.tag != NUM) return R::Fail;
  double floorK = std::floor(e.NumberValue(position.value));
  if (floorK < 1 || floorK > 255) return R::Fail;
  int32_t k = static_cast<int32_t>(floorK);
  switch (t.tag) {
    case STR:
      if (e.ReadHeap(t.value).value < k) return R::Fail;
      return Result(call.Unify(a, e.ReadHeap(t.value + k)));
    case LIST:
      if (k > 2) return R::Fail;
      return Result(call.Unify(a, e.ReadHeap(t.value + k - 1)));
    case SEQ: {
      SequenceView view = ViewSequence(call, t);
      if (view.op >= 0) {
        if (view.HasLeft() && view.HasRight()) {
          if (k > 2) return R::Fail;
          return Result(call.Unify(a, k == 1 ? LeftOperand(e, view) : RightOperand(e, view)));
        }
        if (k != 1) return R::Fail;
        return Result(call.Unify(a, view.HasLeft() ? LeftOperand(e, view) : RightOperand(e, view)));
      }
      if (view.cells.count < k) return R::Fail;
      return Result(call.Unify(a, e.ReadHeap(view.cells.first + k - 1)));
    }
    case TUP:
      if (e.ElementCount(t.value) < k) return R::Fail;
      return Result(call.Unify(a, e.ReadHeap(t.value + k - 1)));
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
        if (args.size() == 127) return R::Fail;
        args.push_back(e.ReadHeap(rest.value));
        rest = e.DerefCell(e.ReadHeap(rest.value + 1));
      }
      if (rest.tag != NIL) return R::Fail;
      if (f.tag == ATOM) {
        const std::string name = e.AtomName(f.value);
        if (int op = args.empty() ? 0 : OperatorEntryFor(e, name, static_cast<int>(args.size()))) {
          const OperatorEntry& entry = e.Operators.Entry(op);
          int32_t start = e.H + 1, count = 0;
          size_t next = 0;
          if (entry.left && next < args.size()) PushSequenceElement(e, args[next++], count);
          e.PushHeap(f);
          ++count;
          if (entry.right && next < args.size()) PushSequenceElement(e, args[next++], count);
          e.PushHeap(Cell{END, count});
          if (AnalyseGroups(e, start).size() != 1) return R::Fail;
          return Result(call.Unify(t, Cell{SEQ, start}));
        }
        if (args.empty()) return Result(call.Unify(t, f));
        return Result(call.Unify(t, BuildCompound(e, name, args)));
      }
      if (f.tag == NUM) return Result(args.empty() && call.Unify(t, f));
      switch (DotsText(e, f)) {
        case 1:
          if (args.empty()) return Result(call.Unify(t, NewNil(e)));
          if (args.size() == 1) return Result(call.Unify(t, e.ReadHeap(list.value + 1)));
          if (args.size() == 2) {
            Cell tail = e.DerefCell(args[1]);
            if (tail.tag != LIST && tail.tag != NIL) return R::Fail;
            int32_t start = e.H + 1;
            e.PushHeap(args[0]);
            e.PushHeap(args[1]);
            return Result(call.Unify(t, Cell{LIST, start}));
          }
          return R::Fail;
        case 2:
        case 3:
          if (args.empty()) return R::Fail;
          return Result(call.Unify(t, DotsText(e, f) == 2 ? BuildSequence(e, SEQ, args, true)
                                                          : BuildSequence(e, TUP, args, false)));
        default:
          if (IsText(f)) return Result(args.empty() && call.Unify(t, f));
          return R::Fail;
      }
    }
    case STR: {
      Cell functor = e.ReadHeap(t.value);
      std::vector<Cell> items{FunctorName(e, functor)};
      for (int32_t i = 1; i <= functor.value; ++i) items.push_back(e.ReadHeap(t.value + i));
      return Result(call.Unify(list, BuildList(e, items)));
    }
    case LIST:
      return Result(call.Unify(list, BuildList(e, {NewText(e, "."), e.ReadHeap(t.value), e.ReadHeap(t.value + 1)})));
    case NIL: return Result(call.Unify(list, BuildList(e, {NewText(e, ".")})));
    case SEQ: {
      SequenceView view = ViewSequence(call, t);
      std::vector<Cell> items;
      if (view.op >= 0) {
        items.push_back(OperatorCell(e, view));
        if (view.HasLeft()) items.push_back(LeftOperand(e, view));
        if (view.HasRight()) items.push_back(RightOperand(e, view));
      } else {
        if (view.cells.count == 0) return R::Fail;
        items.push_back(NewText(e, ".."));
        for (int32_t i = 0; i < view.cells.count; ++i) items.push_back(e.ReadHeap(view.cells.first + i));
      }
      return Result(call.Unify(list, BuildList(e, items)));
    }
    case TUP: {
      int32_t n = e.ElementCount(t.value);
      if (n == 0) return R::Fail;
      std::vector<Cell> items{NewText(e, "...")};
      for (int32_t i = 0; i < n; ++i) items.push_back(e.ReadHeap(t.value + i));
      return Result(call.Unify(list, BuildList(e, items)));
    }
    case ATOM:
    case NUM:
    case DSTR:
    case SSTR:
      if (list.tag != REF && list.tag != LIST) return R::Fail;
      return Result(call.Unify(list, BuildList(e, {t})));
    default: return R::Fail;
  }
}

BuiltinResult BuiltinName(BuiltinContext& call) {
  TEngine& e = call.engine;
  Cell x = call.Arg(1), list = call.Arg(2);
  if (x.tag == REF) {
    if (list.tag == NIL) return Result(call.Unify(x, NewText(e, "")));
    if (list.tag != LIST) return R::Fail;
    std::string text;
    Cell rest = list;
    while (rest.tag == LIST) {
      char c;
      if (text.size() >= 65535 || !ElementChar(e, e.DerefCell(e.ReadHeap(rest.value)), c)) return R::Fail;
      text += c;
      rest = e.DerefCell(e.ReadHeap(rest.value + 1));
    }
    if (rest.tag != NIL) return R::Fail;
    Cell result;
    if (text.size() > 32) result = NewText(e, text);
    else if (IsIdentifier(text)) result = AtomCell(e, text);
    else if ((text[0] == '+' || text[0] == '-' || std::isdigit(static_cast<unsigned char>(text[0]))) &&
             ReadsAsNumber(text))
      result = Cell{NUM, e.InternNumber(text)};
    else result = NewText(e, text);
    return Result(call.Unify(x, result));
  }

  std::string text;
  double v;
  bool quoted = IsText(x);
  if (x.tag == ATOM) text = e.AtomName(x.value);
  else if (NumericValue(e, x, v)) text = NumberName(v);
  else if (quoted) text = e.QuotedText(x.value);
  else return R::Fail;
  // a second argument that cannot be a list is left alone
  if (list.tag != REF && list.tag != LIST && !(quoted && list.tag == NIL)) return R::Succeed;

  std::vector<Cell> items;
  for (char ch : text) {
    unsigned char c = static_cast<unsigned char>(ch);
    std::string one(1, ch);
    if (std::isdigit(c)) items.push_back(IntegerCell(e, c - '0'));
    else if (quoted) items.push_back((c >= 'a' && c <= 'z') || std::strchr("#$&:?@^~", c) ? AtomCell(e, one) : NewText(e, one));
    else if (c <= 34 || c >= 127 || std::strchr("%'(),;=[]`{|}", c)) return R::Fail;
    else if ((c >= 'A' && c <= 'Z') || c == '_' || c == '.') items.push_back(NewText(e, one));
    else items.push_back(AtomCell(e, one));
  }
  return Result(call.Unify(list, BuildList(e, items)));
}

BuiltinResult BuiltinCall(BuiltinContext& call) {
  TEngine& e = call.engine;
  auto& redo = e.BuiltinRedoList;
  // Backtracking into repeat, functor, arg or =.. called from here: the choice point holds that
  // built-in's arguments, which tell which one it was (functor and arg keep one only for a SEQ term).
  if (e.B > 0 && e.ReadFrame(e.B + e.ReadFrame(e.B).tag + 4).tag == call.at &&
      std::find(redo.begin(), redo.end(), call.at) != redo.end()) {
    int32_t saved = e.ReadFrame(e.B).tag;
    int number = saved == 0 ? 40 : saved == 2 ? 109 : e.DerefCell(e.ReadFrame(e.B + 1)).tag == SEQ ? 10 : 11;
    e.ExecuteBuiltin(number, saved);
    return R::OwnExit;
  }
  Cell goal = call.Arg(1);
  if (goal.tag == ATOM) return e.CallAtom(goal.value) ? R::OwnExit : R::Fail;
  if (goal.tag != STR) return R::Fail;
  Cell functor = e.ReadHeap(goal.value);
  if (functor.tag < FirstSymbol) return R::Fail;
  for (int32_t i = 1; i <= functor.value; ++i) e.A[i] = e.DerefCell(e.ReadHeap(goal.value + i));
  e.CallPredicate(functor.tag, functor.value);
  return R::OwnExit;
}

BuiltinResult BuiltinRepeat(BuiltinContext& call) {
  TEngine& e = call.engine;
  auto& redo = e.BuiltinRedoList;
  bool listed = std::find(redo.begin(), redo.end(), call.at) != redo.end();
  // a cut may have removed the choice point while the entry stayed in the list
  if (listed && e.B > 0 && e.ReadFrame(e.B + e.ReadFrame(e.B).tag + 4).tag == call.at) e.Trust(false);
  else if (!listed) redo.push_back(call.at);
  e.Try(call.at, false);
  return R::Succeed;
}

BuiltinResult BuiltinExit(BuiltinContext& call) {
  call.engine.HaltRequested = true;
  return R::Succeed;
}

BuiltinResult BuiltinHalt(BuiltinContext& call) {
  call.engine.HaltRequested = true;
  return R::Succeed;
}

BuiltinResult BuiltinRandom(BuiltinContext& call) {
  TEngine& e = call.engine;
  int k = call.arity;
  Cell result = call.Arg(k);
  if (k < 1 || result.tag != REF) return R::Fail;
  if (k == 1) {
    constexpr long long Steps = 10000000000LL;  // ten decimals: the text stays below 1
    return Result(call.Unify(result, NumberCell(e, static_cast<double>(RandomBelow(Steps)) / Steps)));
  }
  double low = 0, high;
  if (k == 3) {
    if (call.Arg(1).tag != NUM || call.Arg(2).tag != NUM) return R::Fail;
    low = std::max(0.0, std::floor(e.NumberValue(call.Arg(1).value)));
    high = std::floor(e.NumberValue(call.Arg(2).value));
    if (high < low) return R::Fail;
  } else {
    if (call.Arg(1).tag != NUM) return R::Fail;
    high = std::floor(e.NumberValue(call.Arg(1).value));
    if (high < 0) high = 0;
  }
  double span = high - low;
  double value = span >= 1 ? low + static_cast<double>(RandomBelow(static_cast<long long>(std::min(span, 9e18)))) : low;
  return Result(call.Unify(result, NumberCell(e, value)));
}

BuiltinResult BuiltinRevar(BuiltinContext& call) {
  TEngine& e = call.engine;
  if (e.A[1].tag != REF) return R::Fail;
  Instruction before = e.ReadInstruction(call.at - 1);
  if (before.op != OP_put_variable && before.op != OP_put_value) return R::Succeed;
  int32_t reg = before.a;
  if (reg < 1 || reg >= RegisterCount) return R::Succeed;
  Cell fresh = FreshVariable(e);
  if (e.E < e.B) {
    constexpr size_t SavedBindingSlots = 1023;
    SavedBinding saved{e.B, e.X[reg], reg, fresh};
    if (e.SavedBindings.size() >= SavedBindingSlots) e.SavedBindings.back() = saved;
    else e.SavedBindings.push_back(saved);
  }
  e.X[reg] = fresh;
  e.P = call.at + 1;
  return R::OwnExit;
}

namespace {

// Both sides of =, ==, \= and \==, evaluated.
std::pair<Cell, Cell> EvaluatedSides(BuiltinContext& call) {
  TEngine& e = call.engine;
  e.PushHeap(call.Arg(1));
  int32_t first = e.H;
  e.PushHeap(call.Arg(2));
  int32_t second = e.H;
  Cell a = EvaluateTerm(e, first);
  Cell b = EvaluateTerm(e, second);
  return {e.DerefCell(a), e.DerefCell(b)};
}

bool Identical(TEngine& e, Cell a, Cell b) {
  if (a.tag != b.tag) return false;
  switch (a.tag) {
    case NUM: return a.value == b.value || e.NumberValue(a.value) == e.NumberValue(b.value);
    case DSTR:
    case SSTR: return a.value == b.value || e.QuotedText(a.value) == e.QuotedText(b.value);
    case NIL: return true;
    default: return a.value == b.value;
  }
}

}  // namespace

BuiltinResult BuiltinUnify(BuiltinContext& call) {
  auto [a, b] = EvaluatedSides(call);
  return Result(call.Unify(a, b));
}

BuiltinResult BuiltinIdentical(BuiltinContext& call) {
  auto [a, b] = EvaluatedSides(call);
  return Result(Identical(call.engine, a, b));
}

BuiltinResult BuiltinNotUnifiable(BuiltinContext& call) {
  auto [a, b] = EvaluatedSides(call);
  return Result(!call.Unify(a, b));
}

BuiltinResult BuiltinNotIdentical(BuiltinContext& call) {
  auto [a, b] = EvaluatedSides(call);
  return Result(!Identical(call.engine, a, b));
}

}  // namespace quorvel
