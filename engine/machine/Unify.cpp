#include "Engine.h"

namespace quorvel {

void TEngine::Bind(int32_t a, int32_t b) { (void)a; (void)b; }

bool TEngine::Unify(int32_t a, int32_t b) { (void)a; (void)b; return false; }

}  // namespace quorvel
