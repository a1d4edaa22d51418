#pragma once
#include <cstdint>

#include "machine/Cell.h"

namespace quorvel {

class TEngine;

// Evaluate the term at a heap address: a number, a symbolic expression, or the term itself.
Cell EvaluateTerm(TEngine& engine, int32_t address);

// A NUM cell for a value computed at run time (10 significant digits); an infinite
// value gives the atom infinite and a value that is not a number the atom undefined.
Cell NumberCell(TEngine& engine, double value);

}  // namespace quorvel
