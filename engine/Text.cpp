/*
 * Strips unwanted characters from both ends of a string and returns the rest as a new string,
 * which is empty when nothing else is left.
 */
#include "Text.h"

namespace quorvel {

std::string Trim(const std::string& s, std::string_view blanks) {
  auto first = s.find_first_not_of(blanks);
  if (first == std::string::npos) return {};
  auto last = s.find_last_not_of(blanks);
  return s.substr(first, last - first + 1);
}

std::string TrimControls(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && static_cast<unsigned char>(s[a]) <= ' ') ++a;
  while (b > a && static_cast<unsigned char>(s[b - 1]) <= ' ') --b;
  return s.substr(a, b - a);
}

}  // namespace quorvel
