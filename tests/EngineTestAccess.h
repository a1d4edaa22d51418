#pragma once
#include <vector>

#include "machine/Engine.h"

namespace quorvel {

// The engine's private state that tests set or read, and nothing else (a friend of TEngine).
struct EngineTestAccess {
  static int32_t& HB(TEngine& e) { return e.HB; }  // to trail every binding
  static int32_t& QueryVarCount(TEngine& e) { return e.QueryVarCount; }
  static int32_t OutputTokenCount(const TEngine& e) { return e.OutputTokenCount; }
  static const std::vector<Cell>& Visited(const TEngine& e) { return e.Visited; }
};

}  // namespace quorvel
