#pragma once
#include <cstdint>

#include "machine/Engine.h"

namespace quorvel {

// EvaluateTerm of a compound term c found at the address.
Cell EvaluateCompoundTerm(TEngine& engine, int32_t address, Cell c);

// Evaluate the term at a heap address: a number, a symbolic expression, or the term itself.
inline Cell EvaluateTerm(TEngine& engine, int32_t address) {
  Cell c = engine.ReadHeap(engine.Deref(address));
  // the common cases need no parse
  if (c.tag != STR && c.tag != SEQ && c.tag != TUP) return c;
  return EvaluateCompoundTerm(engine, address, c);
}

// [a, op, b] of two numbers and op one of the predefined +, - and *, with a result that is
// an integer of the inline range: the number SimpleSum gives for it, without its general reads; tag 0
// for anything else (the full evaluation then decides).
[[gnu::always_inline]] inline Cell SmallSum(TEngine& engine, Cell c) {
  if (c.tag != SEQ || !engine.OnHeap(c.value, c.value + 3)) return Cell{};
  const Cell* s = engine.HeapData() + c.value;
  Cell x = s[0], y = s[2];
  const Cell o = s[1];
  if (o.tag != ATOM || s[3].tag != END) return Cell{};
  if (x.tag == REF) x = engine.DerefCell(x);
  if (y.tag == REF) y = engine.DerefCell(y);
  if (x.tag != NUM || y.tag != NUM) return Cell{};
  const double a = engine.NumberValue(x.value), b = engine.NumberValue(y.value);
  double r;
  switch (engine.OperatorOfAtom(o.value, false)) {
    case OperatorTable::Plus: r = a + b; break;
    case OperatorTable::Minus: r = a - b; break;
    case OperatorTable::Times: r = a * b; break;
    default: return Cell{};  // mod and div (and the rest) by the full evaluation
  }
  // in range first, so that the conversion is defined; an integral value converts back to itself
  if (!(r >= TEngine::InlineNumberLow && r <= TEngine::InlineNumberHigh)) return Cell{};
  const auto i = static_cast<int32_t>(r);
  if (static_cast<double>(i) != r) return Cell{};
  return Cell{NUM, TEngine::InlineNumber(i)};
}

// The light built-ins the run loop takes itself (TEngine::InlineBuiltin): is/2 and the four
// comparisons on plain numbers, true and fail, by the row's executor; None for every other row.
enum class InlineBuiltinKind : uint8_t { None, Is, Less, LessOrEqual, Greater, GreaterOrEqual, True, Fail };
InlineBuiltinKind InlineBuiltinOf(const BuiltinRow* row);

// The comparison of two number values that a comparison built-in makes.
[[gnu::always_inline]] inline bool NumbersCompare(InlineBuiltinKind comparison, double a, double b) {
  switch (comparison) {
    case InlineBuiltinKind::Less: return a < b;
    case InlineBuiltinKind::LessOrEqual: return a <= b;
    case InlineBuiltinKind::Greater: return a > b;
    default: return a >= b;
  }
}

// A NUM cell for a value computed at run time (10 significant digits); an infinite
// value gives the atom infinite and a value that is not a number the atom undefined.
Cell NumberCell(TEngine& engine, double value);

}  // namespace quorvel
