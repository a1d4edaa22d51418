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
