#include "Engine.h"

namespace quorvel {

void TEngine::TraceClauseStart() {}
void TEngine::TraceClauseSuccess() {}
void TEngine::TraceClauseFailure() {}
void TEngine::DropFailedClause() {}
void TEngine::TraceBuiltin(int number, int arity) { (void)number; (void)arity; }

}  // namespace quorvel
