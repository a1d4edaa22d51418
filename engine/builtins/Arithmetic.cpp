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
