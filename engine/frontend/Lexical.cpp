/*
 * Cuts one input line into tokens, from left to right, with positions that count from 1. Tokenize
 * appends a sentinel and then hands each position to the comment, quoted-text or ordinary reader,
 * as chosen by flags that outlive the call, so a comment or string may close on a later line.
 * Every reader moves LinePos past what it consumes, and tokens are stored through Put, whose slot
 * counter also serves the look-back tests for signs and end marks. A reader that returns false
 * ends the call at once, with TokenCount still 0.
 */
#include "Lexical.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

namespace quorvel {

namespace {

// Tokenize appends this to Line. It is a delimiter, so a name that runs to the end of the line
// still stops at a character the class table knows.
constexpr char Sentinel = '\b';
constexpr size_t MaxTokenText = MaxNameLength;

// A tab is not a blank here. It is an undefined character, passed over by SkipUndefined or by the
// default case of ReadByClass.
bool IsBlank(char c) { return c == ' ' || c == '\r' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// The underscore counts as upper case, which is what makes _ and _x variables in ReadName.
bool IsUpper(char c) { return (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsNameChar(char c) { return IsUpper(c) || IsLower(c) || IsDigit(c); }

// Converts the whole text as a floating-point number; an overflow does not convert.
bool ConvertsAsNumber(const std::string& text, bool negativeExponent, double& value) {
  const char* first = text.data();
  const char* last = first + text.size();
  // from_chars accepts a leading minus but not a plus, so the plus is stepped over.
  if (first != last && *first == '+') ++first;
  auto [end, ec] = std::from_chars(first, last, value);
  if (end != last) return false;
  // Out of range covers both directions. With a negative exponent the value is too small and
  // becomes 0, so 1e-400 converts; 1e400 is too large and does not.
  if (ec == std::errc::result_out_of_range) {
    value = 0;
    return negativeExponent;
  }
  return ec == std::errc();
}

// Whether two values agree in the 10 significant digits that numbers keep.
bool SameAtTenDigits(double a, double b) {
  char x[32], y[32];
  // %.9e prints one digit before the point and nine after it, ten in all.
  std::snprintf(x, sizeof x, "%.9e", a);
  std::snprintf(y, sizeof y, "%.9e", b);
  return std::strcmp(x, y) == 0;
}

// The token text of a number whose written text exceeds the token size: the text cut to the
// token where only digits that do not count are lost, else the value itself.
std::string LongNumberText(const std::string& text, size_t integerLength, bool fraction,
                           bool exponent, double value) {
  // A cut must lose neither an exponent nor integer digits, nor end in the bare point. With a
  // token size of 5, 1234.56 would be cut to "1234.", which the last condition excludes; 123.456
  // would be cut to 123.4 and then compared with the full value.
  if (!exponent && integerLength < MaxTokenText && !(fraction && integerLength == MaxTokenText - 1)) {
    const std::string cut = text.substr(0, MaxTokenText);
    double kept = 0;
    if (ConvertsAsNumber(cut, false, kept) && SameAtTenDigits(kept, value)) return cut;
  }
  // to_chars without a format writes the shortest text that reads back as the same double, which
  // fits easily in this buffer.
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, ec == std::errc() ? end : buffer);
}

}  // namespace

TLexical::TLexical(TEngine& engine) : Engine(engine) {
  ClearTokens();
  // 8 is the sentinel; 10 and 13 are the line ends. Characters that are neither set here nor name
  // characters, such as a tab or a byte from 128 up, are the undefined ones.
  for (int c : {8, 10, 13}) delimiters_.set(c);
  auto range = [this](char from, char to) {
    for (int c = from; c <= to; ++c) delimiters_.set(c);
  };
  range(' ', '/');
  range(':', '@');
  range('[', '^');
  range('`', '`');
  range('{', '~');
}

void TLexical::ClearTokens() {
  // Slot 0 is cleared too. Put starts at slot 1, so looking at the token before the first one
  // finds TK_NONE.
  for (auto& t : Tokens) t = Token{TK_NONE, "%"};
  Reporting = false;
}

// Returns false so that a reader can report and give up in one return statement.
bool TLexical::Error(Msg message) {
  ErrorText = MessageText(message);
  ReportError();
  return false;
}

bool TLexical::Tokenize() {
  if (Line.empty()) return false;
  // Measured before the sentinel is added, so the limit applies to the input's own characters.
  if (static_cast<int>(Line.size()) > MaxLineLength) {
    LinePos = LastPos();  // the message names no part of the line
    ErrorText = MessageText(Msg::LineTooLong, MaxLineLength);
    ReportError();
    return false;
  }
  Line += Sentinel;
  TokenCount = 0;
  LinePos = 1;
  slot_ = 1;
  stop_ = false;

  while (LinePos <= LastPos() && !stop_) {
    const char c = At(LinePos);
    tokenStart_ = LinePos;
    // Tested ahead of the comment and quote states; otherwise the sentinel would be copied into
    // QuoteText when a string runs over the line end.
    if (c == Sentinel) {
      ++LinePos;
    } else if (InComment) {
      // Both characters must stand on the same line: a * that ends one line and a / that begins
      // the next do not close the comment.
      if (c == '*' && At(LinePos + 1) == '/') {
        InComment = false;
        LinePos += 2;
      } else {
        ++LinePos;
      }
    } else if (InSingleQuote || InDoubleQuote) {
      ReadQuoted();
    } else if (!ReadByClass(c)) {
      return false;
    }
  }

  TokenCount = slot_ - 1;
  if (TokenCount > MaxLineTokens) return Error(Msg::TooManyTokens);
  return true;
}

// Handles one step of quoted text per call. A doubled quote stands for one quote character, so
// 'it''s' collects it's. The token was already put at the opening quote; here the text goes to the
// entry numbered Engine.QuotedCount() at the time of closing.
void TLexical::ReadQuoted() {
  const char quote = InSingleQuote ? '\'' : '"';
  const char c = At(LinePos);
  if (c != quote) {
    QuoteText += c;
    ++LinePos;
  } else if (At(LinePos + 1) == quote) {
    QuoteText += quote;
    LinePos += 2;
  } else {
    Engine.AppendQuotedText(Engine.QuotedCount(), QuoteText);
    QuoteText.clear();
    InSingleQuote = InDoubleQuote = false;
    ++LinePos;
  }
}

bool TLexical::ReadByClass(char c) {
  const char next = At(LinePos + 1);
  if (IsBlank(c)) {
    ++LinePos;
    return true;
  }
  if (IsUpper(c) || IsLower(c)) return ReadName();
  if (IsDigit(c)) return ReadNumber(std::string());

  switch (c) {
    case '%':
      while (LinePos <= LastPos() && At(LinePos) != '\r' && At(LinePos) != '\n') ++LinePos;
      return true;
    case '(': case ')': case ',': case ';': case '[': case ']': case '|':
      // The kind is the character's own code, 40 for an opening parenthesis for instance.
      PutSymbol(static_cast<unsigned char>(c), std::string_view(&c, 1));
      SkipBlanks();
      return true;
    case '$':
      if (Engine.LibraryCompiling && IsLower(next)) return ReadName();  // the library's own names
      PutSymbol(TK_ATOM, "$");
      return true;
    case '!': case '#': case '&': case '^':
    case '{': case '}': case '~': case '`':
      PutSymbol(TK_ATOM, std::string_view(&c, 1));
      return true;
    case '<':
      PutSymbol(TK_ATOM, next == '<' ? "<<" : "<");
      return true;
    case '@':
      // Longer spellings need a further character to match; @= without a following < gives @ and
      // leaves the = for the next round.
      if (next == '<') PutSymbol(TK_ATOM, "@<");
      else if (next == '>') PutSymbol(TK_ATOM, At(LinePos + 2) == '=' ? "@>=" : "@>");
      else if (next == '=' && At(LinePos + 2) == '<') PutSymbol(TK_ATOM, "@=<");
      else PutSymbol(TK_ATOM, "@");
      return true;
    case '/':
      if (next == '*') {
        InComment = true;
        LinePos += 2;
      } else if (next == '/' || next == '\\') {
        PutSymbol(TK_ATOM, next == '/' ? "//" : "/\\");
      } else {
        PutSymbol(TK_ATOM, "/");
      }
      return true;
    case '*':
      if (next == '/') return Error(Msg::MissingCommentStart);
      PutSymbol(TK_ATOM, next == '*' ? "**" : "*");
      return true;
    case '"':
    case '\'': {
      // The entry number is the token's text, so the entry has to exist before the token is put.
      // ParseElement turns that text back into a number. The flags set below send the following
      // characters to ReadQuoted.
      const int32_t entry = Engine.NewQuotedString();
      if (entry == 0) return false;  // the table has reported its overflow
      Put(c == '"' ? TK_DQUOTE : TK_SQUOTE, std::to_string(entry));
      InDoubleQuote = c == '"';
      InSingleQuote = c == '\'';
      QuoteText.clear();
      ++LinePos;
      return true;
    }
    case ':':
      if (slot_ > 1 && Tokens[slot_ - 1].kind == TK_SPACE) --slot_;
      if (next == '-') PutSymbol(TK_NECK, ":-");
      else PutSymbol(TK_ATOM, ":");
      return true;
    case '?':
      if (next == '-') PutSymbol(TK_QUERY, "?-");
      else PutSymbol(TK_ATOM, "?");
      return true;
    case '\\':
      // The three-character operator is tried first, or \== would come out as \= and then =.
      if (next == '=' && At(LinePos + 2) == '=') PutSymbol(TK_ATOM, "\\==");
      else if (next == '=') PutSymbol(TK_ATOM, "\\=");
      else if (next == '+') PutSymbol(TK_ATOM, "\\+");
      else if (next == '/') PutSymbol(TK_ATOM, "\\/");
      else PutSymbol(TK_ATOM, "\\");
      return true;
    case '=':
      if (next == ':' && At(LinePos + 2) == '=') PutSymbol(TK_ATOM, "=:=");
      else if (next == '\\' && At(LinePos + 2) == '=') PutSymbol(TK_ATOM, "=\\=");
      else if (next == '=') PutSymbol(TK_ATOM, "==");
      else if (next == '<') PutSymbol(TK_ATOM, "=<");
      else if (next == '.' && At(LinePos + 2) == '.') PutSymbol(TK_ATOM, "=..");
      else PutSymbol(TK_ATOM, "=");
      return true;
    case '>':
      if (next == '=') PutSymbol(TK_ATOM, ">=");
      else if (next == '>') PutSymbol(TK_ATOM, ">>");
      else PutSymbol(TK_ATOM, ">");
      return true;
    case '+':
    case '-':
      // The sign joins the number only where no left operand can stand before it. X-1 gives three
      // tokens, while f(-1) has the single number -1.
      if (IsDigit(next) && SignAllowed()) {
        ++LinePos;
        return ReadNumber(std::string(1, c));
      }
      if (c == '+') {
        PutSymbol(TK_ATOM, "+");
        return true;
      }
      if (next == '>') PutSymbol(TK_ARROW, "->");
      else if (next == '-' && At(LinePos + 2) == '>') PutSymbol(TK_ATOM, "-->");
      else PutSymbol(TK_ATOM, "-");
      SkipBlanks();
      return true;
    case '.':
      return ReadEndMark();
    default:  // a control or non-ASCII character makes no token
      ++LinePos;
      return true;
  }
}

bool TLexical::ReadName() {
  const int nameSlot = slot_;
  const uint16_t kind = IsUpper(At(LinePos)) ? TK_VARIABLE : TK_ATOM;
  std::string text;
  char last;
  bool gap;  // undefined characters stand between the name and what ends it
  // The first character is taken without a test, which lets a library name begin with $, itself a
  // delimiter. Undefined characters inside a name are dropped and the name goes on after them.
  do {
    last = At(LinePos);
    // Characters beyond the limit are consumed but not kept, so long names that differ only after
    // MaxTokenText characters give the same text.
    if (text.size() < MaxTokenText) text += last;
    ++LinePos;
    gap = SkipUndefined();
  } while (LinePos <= LastPos() && !IsDelimiter(At(LinePos)));

  // Catches x1.5, where the point is neither an end mark nor part of a number.
  if (IsDigit(last) && At(LinePos) == '.' && IsDigit(At(LinePos + 1))) return Error(Msg::DotInName);
  Put(kind, text);
  if (kind != TK_ATOM) return true;

  // A gap of undefined characters counts as a blank.
  bool blank = gap;
  while (LinePos <= LastPos() && (IsBlank(At(LinePos)) || At(LinePos) == Sentinel)) {
    blank = blank || IsBlank(At(LinePos));
    ++LinePos;
  }
  // The space mark keeps "foo (" apart from "foo(": ParseElement makes a structure only of an atom
  // directly followed by the parenthesis. An atom that ends the line gets the mark as well, unless
  // ?- stands right before it.
  if ((blank && At(LinePos) == '(') ||
      (LinePos > LastPos() && Tokens[nameSlot - 1].kind != TK_QUERY))
    Put(TK_SPACE, " ");
  return true;
}

bool TLexical::ReadNumber(std::string text) {
  auto take = [&] {
    text += At(LinePos);
    ++LinePos;
    SkipUndefined();
  };
  auto digits = [&] {
    while (IsDigit(At(LinePos))) take();
  };

  digits();
  // The quote must follow a lone zero, with or without a sign. LinePos is on the quote when
  // ReadCharCode starts.
  if ((text == "0" || text == "+0" || text == "-0") && At(LinePos) == '\'') return ReadCharCode(text[0] == '-');
  const size_t integerLength = text.size();
  bool fraction = false, exponent = false, negativeExponent = false;
  // A point without a digit after it is left alone, so "5." gives the number 5 and an end mark.
  if (At(LinePos) == '.' && IsDigit(At(LinePos + 1))) {
    fraction = true;
    take();
    digits();
  }
  const char c = At(LinePos);
  if (IsUpper(c) || IsLower(c)) {
    const char after = At(LinePos + 1);
    // Letters may follow digits only as an exponent: 2e3 and 2e-3 pass, 2x and 2ex are errors.
    if ((c != 'e' && c != 'E') || !(after == '+' || after == '-' || IsDigit(after)))
      return Error(Msg::DigitsBeforeName);
    exponent = true;
    negativeExponent = after == '-';
    take();
    if (!IsDigit(after)) take();
    digits();
  }

  double value = 0;
  // An exponent sign without digits, as in 12e+, gets this far but does not convert; it becomes
  // the atom, as does an overflow such as 1e400.
  if (!ConvertsAsNumber(text, negativeExponent, value))
    Put(TK_ATOM, "non_convertible_number");
  else if (text.size() <= MaxTokenText)
    Put(TK_NUMBER, text);
  else
    Put(TK_NUMBER, LongNumberText(text, integerLength, fraction, exponent, value));
  return true;
}

// 0'c: the code of the character c (an escape such as \\n, or a quote written twice, for one).
bool TLexical::ReadCharCode(bool negative) {
  int pos = LinePos + 1, code = static_cast<unsigned char>(At(pos));
  int length = 1;
  if (code == '\\') {
    static constexpr std::string_view From = "ntrabfve0\\'\"`s", To = "\n\t\r\a\b\f\v\x1b\0\\'\"` ";
    size_t k = From.find(At(pos + 1));
    if (k == std::string_view::npos) return Error(Msg::DigitsBeforeName);
    code = static_cast<unsigned char>(To[k]);
    length = 2;
  } else if (code == '\'') {
    if (At(pos + 1) == '\'') length = 2;
  } else if (code >= 0xC0) {  // a UTF-8 sequence gives its code point
    // The lead byte gives the length, and the mask keeps its payload bits. For the bytes C3 A9 the
    // length is 2, C3 & 1F is 3, and 3 * 64 + 29 hex gives 233.
    length = code >= 0xF0 ? 4 : code >= 0xE0 ? 3 : 2;
    code &= 0x3F >> (length - 1);
    for (int k = 1; k < length; ++k) code = (code << 6) | (static_cast<unsigned char>(At(pos + k)) & 0x3F);
  } else if (code < ' ' || pos > LastPos()) {
    // At the end of the line the sentinel, code 8, is found here, so 0' with nothing after it is
    // an error.
    return Error(Msg::DigitsBeforeName);
  }
  LinePos = pos + length;
  Put(TK_NUMBER, std::to_string(negative ? -code : code));
  return true;
}

bool TLexical::ReadEndMark() {
  while (slot_ > 1 && Tokens[slot_ - 1].kind == TK_SPACE) --slot_;
  PutSymbol(TK_END, ".");
  const bool consult = Tokens[1].text == "consult" || Tokens[1].text == "reconsult";
  // PutSymbol has advanced slot_, so slot_ - 2 is the token before the point. In consult(file.pl).
  // the first point follows an atom and reading goes on; the second follows the closing
  // parenthesis and ends the line.
  if (!consult || Tokens[slot_ - 2].kind == TK_CLOSE) stop_ = true;
  while (LinePos <= LastPos() &&
         (IsBlank(At(LinePos)) || At(LinePos) == '\t' || At(LinePos) == Sentinel))
    ++LinePos;
  if (LinePos <= LastPos() && At(LinePos) != '%' && !consult && StandardMode) {  // several clauses on a line
    // LinePos counts from 1 and substr from 0. The sentinel is removed because Tokenize appends a
    // new one when this text becomes a line.
    RestOfLine = Line.substr(LinePos - 1);
    RestOfLine.erase(std::remove(RestOfLine.begin(), RestOfLine.end(), Sentinel), RestOfLine.end());
    LinePos = LastPos() + 1;
    return true;
  }
  if (LinePos <= LastPos() && At(LinePos) != '%' && !consult) return Error(Msg::ExtraAfterEnd);
  return true;
}

void TLexical::Put(uint16_t kind, const std::string& text) {
  // A line of at most 254 characters never fills more than slot 255.
  if (slot_ < TokenSlots) Tokens[slot_] = Token{kind, text, LineNumber, tokenStart_};
  // Counts tokens that found no slot too, so that Tokenize sees the true number when it tests
  // MaxLineTokens.
  ++slot_;
}

void TLexical::PutSymbol(uint16_t kind, std::string_view text) {
  Put(kind, std::string(text));
  // The text must be spelled exactly as in the line, since its length is what moves LinePos.
  LinePos += static_cast<int>(text.size());
}

bool TLexical::SignAllowed() const {
  if (slot_ <= 1) return true;
  const uint16_t before = Tokens[slot_ - 1].kind;
  // standard mode: a number's sign after an operator (2 * -1, X is -1)
  if (StandardMode && before == TK_ATOM) {
    // A symbol such as * is recognised by its first character; operators written as words have to
    // be listed.
    const std::string& op = Tokens[slot_ - 1].text;
    if (!op.empty() && !IsNameChar(op[0])) return true;
    if (op == "is" || op == "mod" || op == "rem" || op == "div" || op == "xor") return true;
  }
  // After an operand or a closing bracket the sign is a binary operator; after an opening bracket,
  // a comma or an arrow it belongs to the number.
  return before != TK_VARIABLE && before != TK_ATOM && before != TK_NUMBER &&
         before != TK_CLOSE && before != TK_CLOSE_LIST;
}

bool TLexical::SkipUndefined() {
  const int start = LinePos;
  while (LinePos <= LastPos() && !IsDelimiter(At(LinePos)) && !IsNameChar(At(LinePos))) ++LinePos;
  return LinePos > start;
}

void TLexical::SkipBlanks() {
  while (LinePos <= LastPos() && (IsBlank(At(LinePos)) || At(LinePos) == Sentinel)) ++LinePos;
}

}  // namespace quorvel
