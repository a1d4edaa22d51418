#pragma once
// Temporary until the compiled program file is merged: loads program source text instead.
#include <fstream>
#include <string>

#include "machine/Engine.h"

namespace quorvel {
inline bool LoadCompiledFile(TEngine& engine, const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  engine.ReleaseLines();
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    engine.QueueLine(line);
  }
  while (!engine.InputLines().empty())
    if (!engine.CompileQueuedClause()) return false;
  return true;
}
}  // namespace quorvel

namespace quorvel {
inline bool WriteDistributionFile(const std::string& path, const std::string& source) {
  std::ofstream(path, std::ios::binary) << source;
  return true;
}
}  // namespace quorvel
