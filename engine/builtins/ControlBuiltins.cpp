#include "BuiltinFamilies.h"

namespace quorvel {

BuiltinResult BuiltinTrue(BuiltinContext& call) {
  (void)call;
  return BuiltinResult::Succeed;
}

BuiltinResult BuiltinFail(BuiltinContext& call) {
  (void)call;
  return BuiltinResult::Fail;
}

BuiltinResult BuiltinVar(BuiltinContext& call) {
  return call.Arg(1).tag == REF ? BuiltinResult::Succeed : BuiltinResult::Fail;
}

BuiltinResult BuiltinNovar(BuiltinContext& call) {
  return call.Arg(1).tag != REF ? BuiltinResult::Succeed : BuiltinResult::Fail;
}

BuiltinResult BuiltinAtom(BuiltinContext& call) {
  return call.Arg(1).tag == ATOM ? BuiltinResult::Succeed : BuiltinResult::Fail;
}

BuiltinResult BuiltinAtomic(BuiltinContext& call) {
  (void)call;
  return BuiltinResult::Fail;
}

BuiltinResult BuiltinInteger(BuiltinContext& call) {
  (void)call;
  return BuiltinResult::Fail;
}

BuiltinResult BuiltinNumber(BuiltinContext& call) {
  return call.Arg(1).tag == NUM ? BuiltinResult::Succeed : BuiltinResult::Fail;
}

BuiltinResult BuiltinOrdchr(BuiltinContext& call) {
  (void)call;
  return BuiltinResult::Fail;
}

BuiltinResult BuiltinFunctor(BuiltinContext& call) {
  (void)call;
  return BuiltinResult::Fail;
}

BuiltinResult BuiltinArg(BuiltinContext& call) {
  (void)call;
  return BuiltinResult::Fail;
}

BuiltinResult BuiltinName(BuiltinContext& call) {
  (void)call;
  return BuiltinResult::Fail;
}

BuiltinResult BuiltinCall(BuiltinContext& call) {
  (void)call;
  return BuiltinResult::Fail;
}

BuiltinResult BuiltinRepeat(BuiltinContext& call) {
  (void)call;
  return BuiltinResult::Fail;
}

BuiltinResult BuiltinExit(BuiltinContext& call) {
  call.engine.HaltRequested = true;
  return BuiltinResult::Succeed;
}

BuiltinResult BuiltinHalt(BuiltinContext& call) {
  call.engine.HaltRequested = true;
  return BuiltinResult::Succeed;
}

BuiltinResult BuiltinRandom(BuiltinContext& call) {
  (void)call;
  return BuiltinResult::Fail;
}

BuiltinResult BuiltinRevar(BuiltinContext& call) {
  (void)call;
  return BuiltinResult::Fail;
}

BuiltinResult BuiltinUnify(BuiltinContext& call) {
  return call.Unify(call.Arg(1), call.Arg(2)) ? BuiltinResult::Succeed : BuiltinResult::Fail;
}

BuiltinResult BuiltinIdentical(BuiltinContext& call) {
  (void)call;
  return BuiltinResult::Fail;
}

BuiltinResult BuiltinNotUnifiable(BuiltinContext& call) {
  (void)call;
  return BuiltinResult::Fail;
}

BuiltinResult BuiltinNotIdentical(BuiltinContext& call) {
  (void)call;
  return BuiltinResult::Fail;
}

BuiltinResult BuiltinUniv(BuiltinContext& call) {
  (void)call;
  return BuiltinResult::Fail;
}

}  // namespace quorvel
