// Standard comparisons: =:=/2, =\=/2, @</2, @>/2, @=</2, @>=/2; call/2..8.
#include "Arithmetic.h"
#include "BuiltinFamilies.h"
#include "StandardTerms.h"

namespace quorvel {

using R = BuiltinResult;

namespace {
// Each argument is pushed and then evaluated at the heap address it landed on, so e.H is read
// right after its own push. Gives -1, 0 or 1, or nothing when either side is not a number after
// evaluation.
std::optional<int> CompareValues(BuiltinContext& call) {
  TEngine& e = call.engine;
  e.PushHeap(call.Arg(1));
  Cell a = EvaluateNumber(e, e.H);
  e.PushHeap(call.Arg(2));
  Cell b = EvaluateNumber(e, e.H);
  if (a.tag != NUM || b.tag != NUM) return std::nullopt;
  double x = e.NumberValue(a.value), y = e.NumberValue(b.value);
  return x < y ? -1 : x > y;
}

int CompareTerms(BuiltinContext& call) { return CompareStandard(call.engine, call.Arg(1), call.Arg(2)); }
}  // namespace

// An empty result counts as false here and in =\= alike, so both comparisons fail when a side is
// not a number.
BuiltinResult BuiltinArithEqual(BuiltinContext& call) {
  auto c = CompareValues(call);
  return Result(c && *c == 0);
}
BuiltinResult BuiltinArithNotEqual(BuiltinContext& call) {
  auto c = CompareValues(call);
  return Result(c && *c != 0);
}
BuiltinResult BuiltinSameTerm(BuiltinContext& call) { return Result(CompareTerms(call) == 0); }
BuiltinResult BuiltinNotSameTerm(BuiltinContext& call) { return Result(CompareTerms(call) != 0); }
BuiltinResult BuiltinTermLess(BuiltinContext& call) { return Result(CompareTerms(call) < 0); }
BuiltinResult BuiltinTermGreater(BuiltinContext& call) { return Result(CompareTerms(call) > 0); }
BuiltinResult BuiltinTermLessOrEqual(BuiltinContext& call) { return Result(CompareTerms(call) <= 0); }
BuiltinResult BuiltinTermGreaterOrEqual(BuiltinContext& call) { return Result(CompareTerms(call) >= 0); }

// call(G, A1, ...): G with the further arguments added after its own.
BuiltinResult BuiltinCallN(BuiltinContext& call) {
  TEngine& e = call.engine;
  Cell goal = call.Arg(1);
  if (IsLambda(e, goal)) return CallLambda(call);
  std::string name;
  std::vector<Cell> args;
  if (goal.tag == ATOM) {
    name = e.AtomName(goal.value);
  } else if (goal.tag == STR) {
    // A functor cell keeps the symbol number in tag and the arity in value; the arguments follow
    // it directly, so argument i is at goal.value + i.
    Cell f = e.ReadHeap(goal.value);
    name = e.ReadTerm(f.tag).name;
    for (int32_t i = 1; i <= f.value; ++i) args.push_back(e.ReadHeap(goal.value + i));
  } else {
    return R::Fail;
  }
  // call(f(a), b, c) gives a, b, c here, so n is 3 and the predicate called is f/3.
  for (int i = 2; i <= call.arity; ++i) args.push_back(call.Arg(i));
  const int n = static_cast<int>(args.size());
  // The arguments go into A[1] to A[n], so n has to stay below RegisterCount.
  if (n >= RegisterCount) return R::Fail;
  int32_t symbol = e.RegisterSymbol(name, n);
  if (!symbol) return R::Fail;
  for (int i = 1; i <= n; ++i) e.A[i] = e.DerefCell(args[i - 1]);
  e.CallPredicate(symbol, n);
  return R::OwnExit;
}

}  // namespace quorvel
