#pragma once
#include "machine/InlineArithmetic.h"

namespace quorvel {

// Evaluate the term at a heap address: a number, a symbolic expression, or the term itself.
inline Cell EvaluateTerm(TEngine& engine, int32_t address) {
  Cell c = engine.ReadHeap(engine.Deref(address));
  // the common cases need no parse
  if (c.tag != STR && c.tag != SEQ && c.tag != TUP) return c;
  return EvaluateCompoundTerm(engine, address, c);
}

// A NUM cell for a value computed at run time (10 significant digits); an infinite
// value gives the atom infinite and a value that is not a number the atom undefined.
Cell NumberCell(TEngine& engine, double value);

}  // namespace quorvel
