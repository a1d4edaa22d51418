#include "Engine.h"

namespace quorvel {

void TEngine::Fail() {}

}  // namespace quorvel
