#include "BuiltinFamilies.h"

namespace quorvel {

BuiltinResult BuiltinOp(BuiltinContext& call) {
  (void)call;
  return BuiltinResult::Fail;
}

}  // namespace quorvel
