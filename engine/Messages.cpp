/*
 * Turns message ids into text and puts values into the %d and %s holes. The single-value forms
 * fill one hole of a known kind, while the list form fills holes from left to right.
 */
#include "Messages.h"

namespace quorvel {

namespace {
// Indexed by the numeric value of Msg, so the entries must stay in the order of that enum.
constexpr const char* Texts[] = {
#define MESSAGE(id, text) text,
#include "Messages.def"
#undef MESSAGE
};

// Replaces the first hole only; a text without one comes back unchanged.
std::string Fill(const char* text, const char* hole, const std::string& with) {
  std::string s = text;
  if (auto at = s.find(hole); at != std::string::npos) s.replace(at, 2, with);
  return s;
}
}  // namespace

const char* MessageText(Msg id) { return Texts[static_cast<int>(id)]; }

std::string MessageText(Msg id, int n) { return Fill(MessageText(id), "%d", std::to_string(n)); }

std::string MessageText(Msg id, const std::string& s) { return Fill(MessageText(id), "%s", s); }

std::string MessageText(Msg id, std::initializer_list<std::string> values) {
  return FillHoles(MessageText(id), values);
}

std::string FillHoles(const char* text, std::initializer_list<std::string> values) {
  std::string s = text;
  size_t at = 0;
  for (const std::string& value : values) {
    at = s.find('%', at);
    // Passes over a percent sign that starts neither %d nor %s.
    while (at != std::string::npos && at + 1 < s.size() && s[at + 1] != 'd' && s[at + 1] != 's')
      at = s.find('%', at + 1);
    if (at == std::string::npos || at + 1 >= s.size()) break;
    s.replace(at, 2, value);
    // Continues behind the inserted value, so a %s within it is not taken for a hole.
    at += value.size();
  }
  return s;
}

}  // namespace quorvel
