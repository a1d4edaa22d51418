#pragma once
#include <string>
#include <string_view>

namespace quorvel {

// Text helpers shared by the engine and its hosts.

inline constexpr std::string_view Blanks = " \t\r\n";

// `s` without the characters of `blanks` at either end.
std::string Trim(const std::string& s, std::string_view blanks = Blanks);
// `s` without blanks and control characters (every byte up to the space) at either end.
std::string TrimControls(const std::string& s);

// True when `a` and `b` are equal but for the letter case of A to Z.
inline bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] + 32) : a[i];
    const char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] + 32) : b[i];
    if (x != y) return false;
  }
  return true;
}

}  // namespace quorvel
