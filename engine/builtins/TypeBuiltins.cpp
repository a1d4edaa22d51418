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

BuiltinResult BuiltinVar(BuiltinContext& call) { return Result(call.Arg(1).tag == REF); }

BuiltinResult BuiltinNovar(BuiltinContext& call) { return Result(call.Arg(1).tag != REF); }

BuiltinResult BuiltinAtom(BuiltinContext& call) { return Result(call.Arg(1).tag == ATOM); }

BuiltinResult BuiltinAtomic(BuiltinContext& call) {
  Cell c = call.Arg(1);
  // Signed numbers count as atomic although they are stored as a SEQ; quoted texts do not.
  return Result(c.tag == ATOM || c.tag == NUM || SignedNumber(call.engine, c));
}

BuiltinResult BuiltinInteger(BuiltinContext& call) {
  std::optional<double> v = NumericValue(call.engine, call.Arg(1));
  // The range is symmetric, so -2147483648 fails. A whole value such as 3.0 passes.
  return Result(v && std::fabs(*v) <= 2147483647.0 && std::floor(*v) == *v);
}

BuiltinResult BuiltinNumber(BuiltinContext& call) { return Result(NumericValue(call.engine, call.Arg(1)).has_value()); }

namespace {

// Both sides of =, ==, \= and \==, evaluated.
std::pair<Cell, Cell> EvaluatedSides(TEngine& e, Cell x, Cell y) {
  // EvaluateTerm takes heap indexes, so both terms are pushed and their indexes noted before the
  // first evaluation, which may itself move H.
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
  // an unbound variable or a term that is not compound evaluates to itself: the same cells are
  // pushed without the evaluation
  auto itself = [&engine](Cell c) {
    // An unbound variable is a cell that refers to itself; a reference to anything else takes the
    // evaluating path.
    if (c.tag == REF) return engine.ReadHeap(c.value) == c;
    return c.tag != STR && c.tag != SEQ && c.tag != TUP;
  };
  if (itself(x) && itself(y)) {
    engine.PushHeap(x);
    engine.PushHeap(y);
    return UnifyPushed(engine, x, y);
  }
  // Reached when either side may change; both are then evaluated, even if the other would stay as
  // it is.
  auto [a, b] = EvaluatedSides(engine, x, y);
  return UnifyPushed(engine, a, b);
}

BuiltinResult BuiltinUnify(BuiltinContext& call) { return Result(UnifyEvaluated(call.engine, call.Arg(1), call.Arg(2))); }

BuiltinResult BuiltinIdentical(BuiltinContext& call) {
  auto [a, b] = EvaluatedSides(call.engine, call.Arg(1), call.Arg(2));
  return Result(Identical(call.engine, a, b));
}

BuiltinResult BuiltinNotUnifiable(BuiltinContext& call) {
  // Takes the same path as =, evaluation included, and reverses the outcome.
  return Result(!UnifyEvaluated(call.engine, call.Arg(1), call.Arg(2)));
}

BuiltinResult BuiltinNotIdentical(BuiltinContext& call) {
  // Evaluates both sides exactly as == does, so the two tests give opposite results for the same
  // terms.
  auto [a, b] = EvaluatedSides(call.engine, call.Arg(1), call.Arg(2));
  return Result(!Identical(call.engine, a, b));
}

}  // namespace quorvel
