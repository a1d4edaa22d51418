#include <cstdio>
#include "BuiltinFamilies.h"

namespace quorvel {

BuiltinResult BuiltinIs(BuiltinContext& call) {
  (void)call;
  return BuiltinResult::Fail;
}

BuiltinResult BuiltinLess(BuiltinContext& call) {
  (void)call;
  return BuiltinResult::Fail;
}

BuiltinResult BuiltinLessOrEqual(BuiltinContext& call) {
  (void)call;
  return BuiltinResult::Fail;
}

BuiltinResult BuiltinGreater(BuiltinContext& call) {
  (void)call;
  return BuiltinResult::Fail;
}

BuiltinResult BuiltinGreaterOrEqual(BuiltinContext& call) {
  (void)call;
  return BuiltinResult::Fail;
}

}  // namespace quorvel

#include "Arithmetic.h"

namespace quorvel {

Cell EvaluateTerm(TEngine& engine, int32_t address) { return engine.ReadHeap(engine.Deref(address)); }

Cell NumberCell(TEngine& engine, double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.*g", 10, value);
  return Cell{NUM, engine.InternNumber(text)};
}

}  // namespace quorvel
