#include "FileFormat.h"

#include <array>

namespace quorvel {

namespace {

// The permutation: the bytes in reverse order, dealt alternately from the front
// half and the back half (a riffle). Position 2j of the result holds byte n-1-j,
// position 2j+1 holds byte n-1-half-j.
template <class Move>
void Riffle(size_t n, Move move) {
  const size_t half = (n + 1) / 2;
  for (size_t j = 0; j < half; ++j) move(2 * j, n - 1 - j);
  for (size_t j = 0; j < n - half; ++j) move(2 * j + 1, n - 1 - half - j);
}

// The substitution: the bits of a byte reversed, then xor 0x5A (a palindrome
// in bits, which makes the whole its own inverse).
constexpr std::array<uint8_t, 256> MakeSubstitution() {
  std::array<uint8_t, 256> table{};
  for (int v = 0; v < 256; ++v) {
    int reversed = 0;
    for (int bit = 0; bit < 8; ++bit)
      if (v & (1 << bit)) reversed |= 0x80 >> bit;
    table[v] = static_cast<uint8_t>(reversed ^ 0x5A);
  }
  return table;
}
constexpr std::array<uint8_t, 256> Substitution = MakeSubstitution();
static_assert([] {
  for (int v = 0; v < 256; ++v)
    if (Substitution[Substitution[v]] != v) return false;
  return true;
}(), "the substitution must be its own inverse");

}  // namespace

void AppendBytesOfInt16(std::string& out, int32_t value) {
  auto v = static_cast<uint32_t>(value);
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}

void AppendBytesOfInt32(std::string& out, int32_t value) {
  auto v = static_cast<uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((v >> shift) & 0xFF);
}

std::string BytesOfInt16(int32_t value) {
  std::string s;
  AppendBytesOfInt16(s, value);
  return s;
}

std::string BytesOfInt32(int32_t value) {
  std::string s;
  AppendBytesOfInt32(s, value);
  return s;
}

int32_t Int16OfBytes(const char* bytes, size_t at) {
  auto b = reinterpret_cast<const uint8_t*>(bytes) + at;
  return static_cast<int16_t>(static_cast<uint16_t>(b[0] | (b[1] << 8)));
}

int32_t Int32OfBytes(const char* bytes, size_t at) {
  auto b = reinterpret_cast<const uint8_t*>(bytes) + at;
  return static_cast<int32_t>(static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                              (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24));
}

namespace {

// The riffle applied (`forward`) or undone.
std::string Permute(std::string_view s, bool forward) {
  std::string out(s.size(), '\0');
  char* to = out.data();
  const char* from = s.data();
  if (forward) Riffle(s.size(), [=](size_t t, size_t f) { to[t] = from[f]; });
  else Riffle(s.size(), [=](size_t t, size_t f) { to[f] = from[t]; });
  return out;
}

}  // namespace

std::string ReorderBytes(std::string_view s) { return Permute(s, true); }

std::string RestoreOrder(std::string_view s) { return Permute(s, false); }

void SubstituteBytes(std::string& s) {
  auto* p = reinterpret_cast<uint8_t*>(s.data());
  for (size_t i = 0, n = s.size(); i < n; ++i) p[i] = Substitution[p[i]];
}

}  // namespace quorvel
