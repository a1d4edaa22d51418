#pragma once
#include <array>
#include <bitset>
#include <string>
#include <string_view>

#include "../machine/Engine.h"
#include "Token.h"

namespace quorvel {

// The lexical analyser: splits Line into Tokens. Comments and quoted text may
// continue over line ends, so InComment and the quote flags carry over.
class TLexical {
 public:
  explicit TLexical(TEngine& engine);
  virtual ~TLexical() = default;

  // Fill Tokens[1..TokenCount] from Line. False when Line is empty (no message)
  // or after a reported lexical error.
  bool Tokenize();
  void ClearTokens();

  // Show ErrorText with the part of Line read so far.
  virtual void ReportError() = 0;

  bool Reporting = false;      // an error report is on screen
  bool InComment = false;
  bool InSingleQuote = false;
  bool InDoubleQuote = false;
  std::string QuoteText;       // quoted text read so far
  std::string Line;            // the current input line
  int LinePos = 0;             // 1-based position of the analyser in Line
  std::array<Token, TokenSlots> Tokens{};
  int TokenCount = 0;
  std::string ErrorText;
  bool StandardMode = false;   // standard Prolog's outcomes where the dialect defines others
  std::string RestOfLine;      // standard mode: what follows an end mark, the next sentence's text
  int LineNumber = 0;          // the input's line that Line is, given to the tokens read from it

 protected:
  TEngine& Engine;

 private:
  bool Error(Msg message);
  bool IsDelimiter(unsigned char c) const { return delimiters_[c]; }
  char At(int pos) const { return pos >= 1 && pos <= static_cast<int>(Line.size()) ? Line[pos - 1] : '\0'; }
  int LastPos() const { return static_cast<int>(Line.size()); }

  bool ReadByClass(char c);
  bool ReadName();
  bool ReadNumber(std::string text);
  bool ReadEndMark();
  bool ReadCharCode(bool negative);
  void ReadQuoted();
  void Put(uint16_t kind, const std::string& text);
  void PutSymbol(uint16_t kind, std::string_view text);
  bool SignAllowed() const;
  bool SkipUndefined();
  void SkipBlanks();

  std::bitset<256> delimiters_;
  int slot_ = 1;       // next free token slot
  int tokenStart_ = 0;  // where the token being read began
  bool stop_ = false;  // the end mark has ended the line
};

}  // namespace quorvel
