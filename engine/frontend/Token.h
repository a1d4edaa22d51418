#pragma once
#include <cstdint>
#include <string>

namespace quorvel {

// Token kinds; the punctuation kinds are the characters' codes.
enum TokenKind : uint16_t {
  TK_NONE = 0,
  TK_VARIABLE = 10,
  TK_ATOM = 11,
  TK_NUMBER = 12,
  TK_SPACE = 32,    // a space mark: blanks between a name and "(" or at the line end
  TK_DQUOTE = 34,   // text: the quoted-string number
  TK_SQUOTE = 39,
  TK_OPEN = 40,
  TK_CLOSE = 41,
  TK_COMMA = 44,
  TK_ARROW = 45,    // "->"
  TK_END = 46,      // the end mark "."
  TK_NECK = 58,     // ":-"
  TK_SEMICOLON = 59,
  TK_QUERY = 63,    // "?-"
  TK_OPEN_LIST = 91,
  TK_CLOSE_LIST = 93,
  TK_SIGN = 112,    // only while a signed number is read
  TK_BAR = 124,
};

struct Token {
  uint16_t kind = TK_NONE;
  std::string text;  // at most 32 characters
  int32_t line = 0;    // where it was read: the input's 1-based line (0 when not counted)
  int32_t column = 0;  // and the 1-based position of its first character
  // a token is its kind and text, wherever it was read
  friend bool operator==(const Token& a, const Token& b) { return a.kind == b.kind && a.text == b.text; }
};

constexpr int TokenSlots = 256;     // slots 0..255 of one line
constexpr int MaxLineTokens = 254;

// Separators end a segment: , -> . :- ; ?- and | (the bar only inside groups).
inline bool IsSeparator(uint16_t kind) {
  return kind == TK_COMMA || kind == TK_ARROW || kind == TK_END || kind == TK_NECK ||
         kind == TK_SEMICOLON || kind == TK_QUERY;
}

}  // namespace quorvel
