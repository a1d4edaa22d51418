#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorvel {

// The distribution file's byte layer: little-endian integers and the two
// scrambling steps that keep the content from being read directly.

// Text at the start of every file, before the date and time of writing.
inline constexpr std::string_view CompiledFileTitle = "Tavorine Compiled Prolog File 1.0";
inline constexpr size_t CompiledHeaderSize = 300;  // header text and zero padding
inline constexpr size_t CompiledFixedSize = 312;   // header, two int16, the lengths A and B
inline constexpr size_t CompiledNameSize = 32;     // name and number fields, padded with 13
inline constexpr char CompiledPadding = 13;
inline constexpr size_t CompiledCodeRecord = 8;
inline constexpr size_t CompiledSymbolRecord = 44;

void AppendBytesOfInt16(std::string& out, int32_t value);
void AppendBytesOfInt32(std::string& out, int32_t value);
std::string BytesOfInt16(int32_t value);
std::string BytesOfInt32(int32_t value);
// The value of the 2 or 4 bytes at `at`; the caller checks that they are there.
int32_t Int16OfBytes(const char* bytes, size_t at);
int32_t Int32OfBytes(const char* bytes, size_t at);
inline int32_t Int16OfBytes(std::string_view s, size_t at) { return Int16OfBytes(s.data(), at); }
inline int32_t Int32OfBytes(std::string_view s, size_t at) { return Int32OfBytes(s.data(), at); }

// A fixed permutation of byte positions that depends only on the length.
std::string ReorderBytes(std::string_view s);
std::string RestoreOrder(std::string_view s);
// A fixed byte substitution that is its own inverse, in place.
void SubstituteBytes(std::string& s);

}  // namespace quorvel
