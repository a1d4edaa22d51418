#include "Lexical.h"

namespace quorvel {

TLexical::TLexical(TEngine& engine) : Engine(engine) { ClearTokens(); }

void TLexical::ClearTokens() {
  for (auto& t : Tokens) t = Token{TK_NONE, "%"};
  Reporting = false;
}

bool TLexical::Error(Msg message) {
  ErrorText = MessageText(message);
  ReportError();
  return false;
}

bool TLexical::Tokenize() { return false; }

}  // namespace quorvel
