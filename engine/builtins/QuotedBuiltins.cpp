#include <cctype>
#include <cmath>
#include <cstring>

#include "Arithmetic.h"
#include "BuiltinFamilies.h"

namespace quorvel {

namespace {

bool IsQuoted(Cell c) { return c.tag == DSTR || c.tag == SSTR; }

BuiltinResult Result(bool ok) { return ok ? BuiltinResult::Succeed : BuiltinResult::Fail; }

// The text of an atom, a number or a quoted text.
std::string TextOf(TEngine& engine, Cell c) {
  switch (c.tag) {
    case ATOM:
      return engine.AtomName(c.value);
    case NUM:
      return engine.NumberText(c.value);
    default:
      return engine.QuotedText(c.value);
  }
}

// A new quoted-string entry holding text, as a cell of the given kind; tag 0 when the table is full.
Cell NewText(TEngine& engine, int32_t kind, const std::string& text) {
  int32_t n = engine.NewQuotedString();
  if (n == 0) return Cell{};
  engine.AppendQuotedText(n, text);
  return Cell{kind, n};
}

std::string UpperCased(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

int Order(double a, double b) { return a > b ? 1 : (a < b ? -1 : 0); }

}  // namespace

BuiltinResult BuiltinConverttoquote(BuiltinContext& call) {
  Cell x = call.Arg(1), k = call.Arg(2), s = call.Arg(3);
  if ((x.tag != ATOM && x.tag != NUM && !IsQuoted(x)) || k.tag != NUM || s.tag != REF) return BuiltinResult::Fail;
  int32_t kind = call.engine.NumberValue(k.value) == 2 ? DSTR : SSTR;
  Cell text = IsQuoted(x) ? Cell{kind, x.value} : NewText(call.engine, kind, TextOf(call.engine, x));
  return Result(text.tag != 0 && call.Unify(s, text));
}

BuiltinResult BuiltinEscapeChr(BuiltinContext& call) {
  Cell n = call.Arg(1), s = call.Arg(2);
  if (n.tag != NUM || s.tag != REF) return BuiltinResult::Fail;
  double code = call.engine.NumberValue(n.value);
  if (!(code >= 1 && code <= 255)) return BuiltinResult::Fail;
  Cell text = NewText(call.engine, SSTR, std::string(1, static_cast<char>(static_cast<int>(std::floor(code)))));
  return Result(text.tag != 0 && call.Unify(s, text));
}

BuiltinResult BuiltinSQuoteXdQuote(BuiltinContext& call) {
  Cell s = call.Arg(1), d = call.Arg(2);
  TEngine& engine = call.engine;
  if (s.tag == SSTR && d.tag == DSTR)
    return Result(s.value == d.value || engine.QuotedText(s.value) == engine.QuotedText(d.value));
  if (s.tag == SSTR && d.tag == REF) return Result(call.Unify(d, Cell{DSTR, s.value}));
  if (s.tag == REF && d.tag == DSTR) return Result(call.Unify(s, Cell{SSTR, d.value}));
  // Any other pairing of kinds has no defined conversion.
  return BuiltinResult::Fail;
}

BuiltinResult BuiltinIsQuote(BuiltinContext& call) {
  Cell s = call.Arg(1), k = call.Arg(2);
  if (!IsQuoted(s)) return BuiltinResult::Fail;
  if (k.tag != REF && k.tag != ATOM) return BuiltinResult::Succeed;
  Cell kind{ATOM, call.engine.InternAtom(s.tag == SSTR ? "sq" : "dq")};
  return Result(call.Unify(k, kind));
}

BuiltinResult BuiltinAtomic2SQ(BuiltinContext& call) {
  Cell x = call.Arg(1);
  if (x.tag != ATOM && x.tag != NUM) return BuiltinResult::Fail;
  Cell text = NewText(call.engine, SSTR, TextOf(call.engine, x));
  return Result(text.tag != 0 && call.Unify(call.Arg(2), text));
}

BuiltinResult BuiltinCompareStr(BuiltinContext& call) {
  TEngine& engine = call.engine;
  Cell mode = call.Arg(1), a = call.Arg(2), b = call.Arg(3);
  auto comparable = [](Cell c) { return c.tag == ATOM || c.tag == NUM || IsQuoted(c); };
  if (mode.tag != ATOM || !comparable(a) || !comparable(b)) return BuiltinResult::Fail;
  int order;
  if (a.tag == NUM && b.tag == NUM) {
    order = Order(engine.NumberValue(a.value), engine.NumberValue(b.value));
  } else {
    std::string first = TextOf(engine, a), second = TextOf(engine, b);
    if (engine.AtomName(mode.value) != "yes") {
      first = UpperCased(std::move(first));
      second = UpperCased(std::move(second));
    }
    order = Order(std::strcoll(first.c_str(), second.c_str()), 0);
  }
  return Result(call.Unify(call.Arg(4), NumberCell(engine, order)));
}

}  // namespace quorvel
