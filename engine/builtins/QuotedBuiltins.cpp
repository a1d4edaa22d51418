#include "BuiltinFamilies.h"

namespace quorvel {

BuiltinResult BuiltinConverttoquote(BuiltinContext& call) {
  (void)call;
  return BuiltinResult::Fail;
}

BuiltinResult BuiltinEscapeChr(BuiltinContext& call) {
  (void)call;
  return BuiltinResult::Fail;
}

BuiltinResult BuiltinSQuoteXdQuote(BuiltinContext& call) {
  (void)call;
  return BuiltinResult::Fail;
}

BuiltinResult BuiltinIsQuote(BuiltinContext& call) {
  (void)call;
  return BuiltinResult::Fail;
}

BuiltinResult BuiltinAtomic2SQ(BuiltinContext& call) {
  (void)call;
  return BuiltinResult::Fail;
}

BuiltinResult BuiltinCompareStr(BuiltinContext& call) {
  (void)call;
  return BuiltinResult::Fail;
}

}  // namespace quorvel
