#pragma once
#include <array>
#include <string>
#include <string_view>

namespace quorvel {

// The five sections of a distribution file: code, symbols, atoms, numbers,
// quoted strings, each as its bytes with its trailer.
struct CompiledSections {
  std::array<std::string, 5> part;
};

class TEngine;

// The sections for the engine's program; false with the reason when it does not fit the format.
bool BuildCompiledSections(TEngine& engine, CompiledSections& sections, std::string& reason);
// The file bytes for the sections, with the date-time text in the header.
std::string AssembleCompiledFile(const CompiledSections& sections, std::string_view dateTime);
// Undoes the scrambling and the index block's layout; false with the reason when
// the file's structure does not hold together.
bool SplitCompiledFile(std::string_view file, CompiledSections& sections, std::string& reason);

}  // namespace quorvel
