#include "BuiltinFamilies.h"

namespace quorvel {

BuiltinResult BuiltinAsserti(BuiltinContext& call) {
  (void)call;
  return BuiltinResult::Fail;
}

BuiltinResult BuiltinAsserta(BuiltinContext& call) {
  (void)call;
  return BuiltinResult::Fail;
}

BuiltinResult BuiltinAssert(BuiltinContext& call) {
  (void)call;
  return BuiltinResult::Fail;
}

BuiltinResult BuiltinRetract(BuiltinContext& call) {
  (void)call;
  return BuiltinResult::Fail;
}

BuiltinResult BuiltinRetractall(BuiltinContext& call) {
  (void)call;
  return BuiltinResult::Fail;
}

BuiltinResult BuiltinRetracta(BuiltinContext& call) {
  (void)call;
  return BuiltinResult::Fail;
}

BuiltinResult BuiltinRetractz(BuiltinContext& call) {
  (void)call;
  return BuiltinResult::Fail;
}

BuiltinResult BuiltinRetracti(BuiltinContext& call) {
  (void)call;
  return BuiltinResult::Fail;
}

BuiltinResult BuiltinAbolish(BuiltinContext& call) {
  (void)call;
  return BuiltinResult::Fail;
}

BuiltinResult BuiltinTraceall(BuiltinContext& call) {
  (void)call;
  return BuiltinResult::Fail;
}

BuiltinResult BuiltinTrace(BuiltinContext& call) {
  (void)call;
  return BuiltinResult::Fail;
}

BuiltinResult BuiltinNotrace(BuiltinContext& call) {
  (void)call;
  return BuiltinResult::Fail;
}

BuiltinResult BuiltinPredicateNdx(BuiltinContext& call) {
  (void)call;
  return BuiltinResult::Fail;
}

BuiltinResult BuiltinPredicateNAC(BuiltinContext& call) {
  (void)call;
  return BuiltinResult::Fail;
}

BuiltinResult BuiltinFactstolist(BuiltinContext& call) {
  (void)call;
  return BuiltinResult::Fail;
}

}  // namespace quorvel
