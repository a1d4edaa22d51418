#include "BuiltinFamilies.h"

namespace quorvel {

BuiltinResult BuiltinSystem(BuiltinContext& call) {
  (void)call;
  return BuiltinResult::Fail;
}

BuiltinResult BuiltinPrint(BuiltinContext& call) {
  for (int i = 1; i <= call.arity; ++i) call.engine.WriteCell(call.Arg(i));
  call.engine.FlushTokens();
  return BuiltinResult::Succeed;
}

BuiltinResult BuiltinNl(BuiltinContext& call) {
  call.engine.PutToken(OutputToken{OutputToken::LineEnd, 0, {}}, 0, true);
  return BuiltinResult::Succeed;
}

BuiltinResult BuiltinDatenow(BuiltinContext& call) {
  (void)call;
  return BuiltinResult::Fail;
}

BuiltinResult BuiltinTimenow(BuiltinContext& call) {
  (void)call;
  return BuiltinResult::Fail;
}

}  // namespace quorvel
