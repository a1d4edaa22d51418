// Control: true/0, fail/0, call/1, repeat/0, exit/0 and halt/0; the trace switches.
#include <algorithm>

#include "BuiltinFamilies.h"

namespace quorvel {

using R = BuiltinResult;

BuiltinResult BuiltinTrue(BuiltinContext&) { return BuiltinResult::Succeed; }

BuiltinResult BuiltinFail(BuiltinContext&) { return BuiltinResult::Fail; }

BuiltinResult BuiltinCall(BuiltinContext& call) {
  TEngine& e = call.engine;
  auto& redo = e.BuiltinRedoList;
  // Backtracking into repeat, functor, arg or =.. called from here: the choice point holds that
  // built-in's arguments, which tell which one it was (functor and arg keep one only for a SEQ term).
  if (e.B > 0 && e.ChoiceAlternative(e.B) == call.at &&
      std::find(redo.begin(), redo.end(), call.at) != redo.end()) {
    int32_t saved = e.ReadFrame(e.B).tag;
    int number = saved == 0   ? BuiltinNumber::Repeat
                 : saved == 2 ? BuiltinNumber::Univ
                 : e.DerefCell(e.ChoiceArgument(e.B, 1)).tag == SEQ ? BuiltinNumber::Functor
                                                                : BuiltinNumber::Arg;
    e.ExecuteBuiltin(number, saved);
    return R::OwnExit;
  }
  Cell goal = call.Arg(1);
  if (goal.tag == ATOM) return e.CallAtom(goal.value) ? R::OwnExit : R::Fail;
  if (goal.tag != STR) return R::Fail;
  Cell functor = e.ReadHeap(goal.value);
  if (functor.tag < FirstSymbol) return R::Fail;
  for (int32_t i = 1; i <= functor.value; ++i) e.A[i] = e.DerefCell(e.ReadHeap(goal.value + i));
  // the term's name as the atom table spells it decides for datenow and its kind
  const int number = e.LookupBuiltin(e.ReadTerm(functor.tag).name, functor.value);
  if (const BuiltinRow* row = e.BuiltinRowFor(number); row && SpellingCounts(*row)) {
    e.BeginCall();
    if (e.InFramelessClause()) e.MakeClauseFrame();
    e.ExecuteBuiltin(number, functor.value);
    return R::OwnExit;
  }
  e.CallPredicate(functor.tag, functor.value);
  return R::OwnExit;
}

BuiltinResult BuiltinRepeat(BuiltinContext& call) {
  TEngine& e = call.engine;
  auto& redo = e.BuiltinRedoList;
  bool listed = std::find(redo.begin(), redo.end(), call.at) != redo.end();
  // a cut may have removed the choice point while the entry stayed in the list
  if (listed && e.B > 0 && e.ChoiceAlternative(e.B) == call.at) e.Trust(false);
  else if (!listed) redo.push_back(call.at);
  e.Try(call.at, false);
  return R::Succeed;
}

BuiltinResult BuiltinHalt(BuiltinContext& call) {
  call.engine.HaltRequested = true;
  return R::Succeed;
}

// exit/0 is halt/0 by another name (a row of its own: its number is in compiled code).
BuiltinResult BuiltinExit(BuiltinContext& call) { return BuiltinHalt(call); }

// The trace switches.
BuiltinResult BuiltinTraceall(BuiltinContext& call) {
  call.engine.host().FTraceAll = true;
  call.engine.host().FTraceSucceeded = false;
  return R::Succeed;
}

BuiltinResult BuiltinTrace(BuiltinContext& call) {
  call.engine.host().FTraceAll = false;
  call.engine.host().FTraceSucceeded = true;
  return R::Succeed;
}

BuiltinResult BuiltinNotrace(BuiltinContext& call) {
  call.engine.host().FTraceAll = false;
  call.engine.host().FTraceSucceeded = false;
  return R::Succeed;
}

}  // namespace quorvel
