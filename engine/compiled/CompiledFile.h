#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "../machine/Engine.h"

namespace quorvel {

// The distribution file: a snapshot of the engine's program stores (code,
// symbols, atoms, numbers, quoted strings) that another engine loads without
// compiling any source.

// Writes beside `path` and renames over it only when every byte is on disk, so a
// failed write leaves any earlier file as it was.
bool WriteCompiledFile(TEngine& engine, const std::string& path);
bool WriteCompiledFile(TEngine& engine, const std::string& path, std::string& reason);

// Loading replaces the engine's program only when the whole file has passed every
// check; on false the engine keeps the program it had.
bool LoadCompiledFile(TEngine& engine, const std::string& path);
bool LoadCompiledFile(TEngine& engine, const std::string& path, std::string& reason);
// The same from bytes already in memory (the fuzz target and tests use it).
bool LoadCompiledImage(TEngine& engine, const uint8_t* data, size_t size);
bool LoadCompiledImage(TEngine& engine, const uint8_t* data, size_t size, std::string& reason);

// The file's bytes for the engine's program; false with the reason when the
// program does not fit the format.
bool BuildCompiledImage(TEngine& engine, std::string& bytes, std::string& reason);

}  // namespace quorvel
