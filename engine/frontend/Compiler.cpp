#include "Coding.h"

namespace quorvel {

bool TCoding::CompileSegment(bool negate, const std::vector<Token>& tokens, int count) {
  (void)negate;
  int length = count;
  if (!CheckLimit(0, length, 7, MaxSegment)) return false;
  for (int i = 1; i <= count; ++i) Segment[i] = tokens[i];
  SegmentLength = count;
  return CompileGoal();
}

bool TCoding::ControlStep(uint16_t separator) {
  if (separator == TK_NECK) {
    NeckCell = Engine.GetCodeTop() + 1;
    Engine.EmitInstruction({OP_jump, 0, NeckCell + 1});
    SavedVars = VarCount;
  }
  return true;
}

bool TCoding::CompileGoal() {
  const Token& first = Segment[1];
  if (first.kind == TK_NECK || first.kind == TK_QUERY) {
    IsQuery = true;
    Engine.SilentRun = first.kind == TK_NECK;
    return true;
  }
  if (!StructureCheck() || !CheckArguments()) return false;
  if (!IsQuery && !HasNeck && FirstSegment && Segment[1].kind == TK_ATOM) {
    int arity = Segment[2].kind == TK_OPEN ? GroupArity[2] : 0;
    ClauseSymbol = Engine.RegisterClause(Segment[1].text, arity, &NewClauseRecord);
  }
  FirstSegment = false;
  AfterNeck = false;
  if (Segment[SegmentLength].kind == TK_NECK) HasNeck = AfterNeck = true;
  DistinctCount = VarCount;
  return true;
}

}  // namespace quorvel
