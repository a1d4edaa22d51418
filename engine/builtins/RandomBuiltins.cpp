// random/1..3 and revar/1.
#include <algorithm>
#include <cmath>
#include <random>

#include "Arithmetic.h"
#include "BuiltinFamilies.h"

namespace quorvel {

using R = BuiltinResult;

namespace {
// The bound itself is never drawn and must be at least 1, or the distribution's range would be
// inverted.
long long RandomBelow(TEngine& e, long long bound) {
  return std::uniform_int_distribution<long long>(0, bound - 1)(e.RandomGenerator);
}
}  // namespace

BuiltinResult BuiltinRandom(BuiltinContext& call) {
  TEngine& e = call.engine;
  int k = call.arity;
  std::optional<Cell> result = k >= 1 ? call.Variable(k) : std::nullopt;
  if (!result) return R::Fail;
  if (k == 1) {
    constexpr long long Steps = 10000000000LL;  // ten decimals: the text stays below 1
    return call.Return(*result, NumberCell(e, static_cast<double>(RandomBelow(e, Steps)) / Steps));
  }
  double low = 0, high;
  if (k == 3) {
    std::optional<double> l = call.Number(1), h = call.Number(2);
    if (!l || !h) return R::Fail;
    // Only low is raised to 0, so a negative high falls below it and fails.
    low = std::max(0.0, std::floor(*l));
    high = std::floor(*h);
    if (high < low) return R::Fail;
  } else {
    std::optional<double> n = call.Number(1);
    if (!n) return R::Fail;
    high = std::max(0.0, std::floor(*n));
  }
  double span = high - low;
  // High is excluded: bounds 5 and 8 give 5, 6 or 7, and a span of 0 returns low without a draw.
  // The cap at 9e18 keeps the cast within long long.
  double value = span >= 1 ? low + static_cast<double>(RandomBelow(e, static_cast<long long>(std::min(span, 9e18)))) : low;
  return call.Return(*result, NumberCell(e, value));
}

BuiltinResult BuiltinRevar(BuiltinContext& call) {
  TEngine& e = call.engine;
  if (e.A[1].tag != REF) return R::Fail;
  Instruction before = e.ReadInstruction(call.at - 1);
  // Only a call directly preceded by one of these two instructions has its register renewed;
  // otherwise it succeeds and changes nothing.
  if (before.op != OP_put_variable && before.op != OP_put_value) return R::Succeed;
  int32_t reg = before.a;
  if (reg < 1 || reg >= RegisterCount) return R::Succeed;
  Cell fresh = call.NewVariable();
  if (e.E < e.B) {
    constexpr size_t SavedBindingSlots = 1023;
    // The old register value must be copied before X is overwritten below. Once 1023 records are
    // held, the last one is replaced.
    SavedBinding saved{e.B, e.X[reg], reg, fresh};
    if (e.SavedBindings.size() >= SavedBindingSlots) e.SavedBindings.back() = saved;
    else e.SavedBindings.push_back(saved);
  }
  e.X[reg] = fresh;
  call.ContinueAt(call.at + 1);
  return R::OwnExit;
}

}  // namespace quorvel
