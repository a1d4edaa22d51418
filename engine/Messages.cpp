#include "Messages.h"

namespace quorvel {

namespace {
constexpr const char* Texts[] = {
#define MESSAGE(id, text) text,
#include "Messages.def"
#undef MESSAGE
};

std::string Fill(const char* text, const char* hole, const std::string& with) {
  std::string s = text;
  if (auto at = s.find(hole); at != std::string::npos) s.replace(at, 2, with);
  return s;
}
}  // namespace

const char* MessageText(Msg id) { return Texts[static_cast<int>(id)]; }

std::string MessageText(Msg id, int n) { return Fill(MessageText(id), "%d", std::to_string(n)); }

std::string MessageText(Msg id, const std::string& s) { return Fill(MessageText(id), "%s", s); }

}  // namespace quorvel
