// Type tests, unification and identity.
#include <cmath>
#include <utility>

#include "Arithmetic.h"
#include "BuiltinFamilies.h"

namespace quorvel {

// Recognises a SEQ of exactly a plus or minus atom, a number and END, read as stored without
// dereferencing. The value pointer may be null when only the test matters.
bool SignedNumber(TEngine& e, Cell c, double* value) {
  if (c.tag != SEQ || c.value < 1) return false;
  Cell sign = e.ReadHeap(c.value), number = e.ReadHeap(c.value + 1), end = e.ReadHeap(c.value + 2);
  if (sign.tag != ATOM || number.tag != NUM || end.tag != END) return false;
  const std::string& s = e.AtomName(sign.value);
  if (s != "+" && s != "-") return false;
  if (value) *value = s == "-" ? -e.NumberValue(number.value) : e.NumberValue(number.value);
  return true;
}

std::optional<double> NumericValue(TEngine& e, Cell c) {
  if (c.tag == NUM) return e.NumberValue(c.value);
  double value;
  if (SignedNumber(e, c, &value)) return value;
  return std::nullopt;
}

BuiltinResult BuiltinVar(BuiltinContext& call) { return Result(TypeTestHolds(call.engine, InlineBuiltinKind::Var, call.Arg(1))); }

BuiltinResult BuiltinNovar(BuiltinContext& call) {
  return Result(TypeTestHolds(call.engine, InlineBuiltinKind::Novar, call.Arg(1)));
}

BuiltinResult BuiltinAtom(BuiltinContext& call) { return Result(TypeTestHolds(call.engine, InlineBuiltinKind::Atom, call.Arg(1))); }

BuiltinResult BuiltinAtomic(BuiltinContext& call) {
  return Result(TypeTestHolds(call.engine, InlineBuiltinKind::Atomic, call.Arg(1)));
}

BuiltinResult BuiltinInteger(BuiltinContext& call) {
  return Result(TypeTestHolds(call.engine, InlineBuiltinKind::Integer, call.Arg(1)));
}

BuiltinResult BuiltinNumber(BuiltinContext& call) {
  return Result(TypeTestHolds(call.engine, InlineBuiltinKind::Number, call.Arg(1)));
}

namespace {

// Whether the term c (dereferenced), parsed and evaluated, gives c itself with nothing reported:
// as the parse reads it, a tree of compounds whose functors name no operator-table entry (nor a
// function known by its name, with numbers for all its arguments), whose leaves are not sequences
// or tuples, within the parse's depth and node limits.
class SelfEvaluation {
 public:
  explicit SelfEvaluation(TEngine& engine)
      : e_(engine), heap_(engine.HeapCells()), top_(engine.H), operators_(engine.FunctorOperators(known_, named_)) {}
  bool Holds(Cell c) {
    switch (c.tag) {
      case REF: return e_.ReadHeap(c.value) == c;
      case SEQ:
      case TUP: return false;
      case STR:
        nodes_ = 2;  // (the parse's first nodes: the range and the term)
        return nodes_ <= e_.Limits.expressionNodes && Term(c, 2);
      default: return true;
    }
  }

 private:
  // c: a compound at the parse's depth `depth`. The parse counts one node for each argument it
  // reads, and beyond its depth takes an argument as it stands.
  bool Term(Cell c, int depth) {
    const int64_t limit = e_.Limits.expressionNodes;
    for (;;) {
      if (c.value < 1 || c.value > top_) return false;  // (off the heap: the evaluation decides)
      const Cell functor = heap_[c.value];
      if (functor.value < 0 || c.value + functor.value > top_ || Operator(functor.tag) != 0) return false;
      if (nodes_ + functor.value > limit) return false;  // the evaluation reports the term too large
      nodes_ += functor.value;
      const bool leaves = ++depth > MaxParseDepth;
      bool numbers = functor.value > 0;
      Cell last{};
      for (int32_t k = 1; k <= functor.value; ++k) {
        const Cell a = At(c.value + k);
        if (a.tag == 0) return false;
        numbers = numbers && a.tag == NUM;
        if (leaves) continue;
        if (a.tag == SEQ || a.tag == TUP) return false;
        if (a.tag != STR) continue;
        if (k == functor.value) last = a;  // (the last one without a deeper call: long chains)
        else if (!Term(a, depth)) return false;
      }
      if (numbers && named_[functor.tag]) return false;  // max(1, 2) and the like compute
      if (leaves || last.tag != STR) return true;
      c = last;
    }
  }
  // The cell a heap address leads to; tag 0 for one off the heap.
  Cell At(int32_t address) const {
    for (;;) {
      if (address < 1 || address > top_) return Cell{};
      const Cell c = heap_[address];
      if (c.tag != REF || c.value == address) return c;
      address = c.value;
    }
  }
  // The functor's operator entry; after it, named_[symbol] holds (symbols outside the table have
  // entries of their own, which leave the term to the evaluation).
  int Operator(int32_t symbol) {
    if (operators_ && static_cast<uint32_t>(symbol) < known_ && operators_[symbol] >= 0) return operators_[symbol];
    const int entry = e_.OperatorOfFunctor(symbol);
    operators_ = e_.FunctorOperators(known_, named_);
    if (!operators_ || static_cast<uint32_t>(symbol) >= known_) return -1;
    return entry;
  }

  TEngine& e_;
  const Cell* heap_;
  int32_t top_;
  size_t known_ = 0;
  const uint8_t* named_ = nullptr;
  const int* operators_;
  int64_t nodes_ = 0;
};

// Both sides of =, ==, \= and \==, evaluated.
std::pair<Cell, Cell> EvaluatedSides(TEngine& e, Cell x, Cell y) {
  // terms that evaluate to themselves: the same cells pushed, without the parse
  if (SelfEvaluation self(e); self.Holds(x) && self.Holds(y)) {
    e.PushHeap(x);
    e.PushHeap(y);
    return {x, y};
  }
  e.PushHeap(x);
  int32_t first = e.H;
  e.PushHeap(y);
  int32_t second = e.H;
  Cell a = EvaluateTerm(e, first);
  Cell b = EvaluateTerm(e, second);
  return {e.DerefCell(a), e.DerefCell(b)};
}

bool Identical(TEngine& e, Cell a, Cell b) {
  if (a.tag != b.tag) return false;
  switch (a.tag) {
    // Equal indexes settle the matter quickly; otherwise the values decide, since equal numbers
    // may be stored twice.
    case NUM: return a.value == b.value || e.NumberValue(a.value) == e.NumberValue(b.value);
    case DSTR:
    case SSTR: return a.value == b.value || e.QuotedText(a.value) == e.QuotedText(b.value);
    // A NIL cell can carry its own heap index, so the values of two empty lists must not be
    // compared.
    case NIL: return true;
    // Atoms compare by index. Compound terms and lists compare by heap position, so the parts of
    // separately built ones are not examined.
    default: return a.value == b.value;
  }
}

}  // namespace

bool UnifyEvaluated(TEngine& engine, Cell x, Cell y) {
  auto [a, b] = EvaluatedSides(engine, x, y);
  return UnifyPushed(engine, a, b);
}

bool IdenticalEvaluated(TEngine& engine, Cell x, Cell y) {
  auto [a, b] = EvaluatedSides(engine, x, y);
  return Identical(engine, a, b);
}

BuiltinResult BuiltinUnify(BuiltinContext& call) { return Result(UnifyEvaluated(call.engine, call.Arg(1), call.Arg(2))); }

BuiltinResult BuiltinIdentical(BuiltinContext& call) {
  return Result(IdenticalEvaluated(call.engine, call.Arg(1), call.Arg(2)));
}

BuiltinResult BuiltinNotUnifiable(BuiltinContext& call) {
  // Takes the same path as =, evaluation included, and reverses the outcome.
  return Result(!UnifyEvaluated(call.engine, call.Arg(1), call.Arg(2)));
}

BuiltinResult BuiltinNotIdentical(BuiltinContext& call) {
  return Result(!IdenticalEvaluated(call.engine, call.Arg(1), call.Arg(2)));
}

}  // namespace quorvel
