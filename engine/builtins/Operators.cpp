#include "BuiltinFamilies.h"

namespace quorvel {

BuiltinResult BuiltinOp(BuiltinContext& call) {
  (void)call;
  return BuiltinResult::Fail;
}

}  // namespace quorvel

namespace quorvel {

ExpressionNode ParseExpression(TEngine& engine, int32_t start, int count, int maxPrecedence) {
  (void)engine; (void)start; (void)count; (void)maxPrecedence;
  return {};
}

std::vector<int> AnalyseGroups(TEngine& engine, int32_t firstCell) {
  (void)engine; (void)firstCell;
  return {};
}

int PrincipalOperator(TEngine& engine, int32_t start, int count) {
  (void)engine; (void)start; (void)count;
  return -1;
}

}  // namespace quorvel
