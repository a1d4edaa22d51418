/*
 * Implements built-in predicates that make, convert, test and compare quoted texts, whose two
 * kinds carry the tags DSTR and SSTR. The functions read their arguments through the call context
 * and fail on kinds they do not accept. A cell of either kind refers to its text in the same way,
 * so conversion between the kinds changes the tag and shares the text. TextOf supplies the common
 * text form used where atoms and numbers may stand beside quoted texts.
 */
#include <cmath>

#include "Arithmetic.h"
#include "BuiltinFamilies.h"

namespace quorvel {

namespace {

bool IsQuoted(Cell c) { return c.tag == DSTR || c.tag == SSTR; }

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

std::string UpperCased(std::string s) {
  for (char& c : s) c = FoldCase(c);
  return s;
}

int Order(double a, double b) { return a > b ? 1 : (a < b ? -1 : 0); }

}  // namespace

BuiltinResult BuiltinConverttoquote(BuiltinContext& call) {
  Cell x = call.Arg(1);
  std::optional<double> k = call.Number(2);
  std::optional<Cell> s = call.Variable(3);
  if ((x.tag != ATOM && x.tag != NUM && !IsQuoted(x)) || !k || !s) return BuiltinResult::Fail;
  // The number 2 selects DSTR and any other number selects SSTR.
  int32_t kind = *k == 2 ? DSTR : SSTR;
  return call.Return(*s, IsQuoted(x) ? Cell{kind, x.value} : call.NewText(TextOf(call.engine, x), kind));
}

BuiltinResult BuiltinEscapeChr(BuiltinContext& call) {
  std::optional<double> code = call.Number(1);
  std::optional<Cell> s = call.Variable(2);
  // The range is tested before rounding down, so 65.9 gives character 65 but 255.5 fails. The
  // negated form also rejects NaN.
  if (!code || !s || !(*code >= 1 && *code <= 255)) return BuiltinResult::Fail;
  return call.Return(*s, call.NewText(std::string(1, static_cast<char>(static_cast<int>(std::floor(*code))))));
}

BuiltinResult BuiltinSQuoteXdQuote(BuiltinContext& call) {
  Cell s = call.Arg(1), d = call.Arg(2);
  TEngine& engine = call.engine;
  if (s.tag == SSTR && d.tag == DSTR)
    return Result(s.value == d.value || engine.QuotedText(s.value) == engine.QuotedText(d.value));
  if (s.tag == SSTR && d.tag == REF) return call.Return(d, Cell{DSTR, s.value});
  if (s.tag == REF && d.tag == DSTR) return call.Return(s, Cell{SSTR, d.value});
  // Any other pairing of kinds has no defined conversion.
  return BuiltinResult::Fail;
}

BuiltinResult BuiltinIsQuote(BuiltinContext& call) {
  Cell s = call.Arg(1), k = call.Arg(2);
  if (!IsQuoted(s)) return BuiltinResult::Fail;
  // A second argument that is neither a variable nor an atom is ignored.
  if (k.tag != REF && k.tag != ATOM) return BuiltinResult::Succeed;
  return call.Return(k, Cell{ATOM, call.engine.InternAtom(s.tag == SSTR ? "sq" : "dq")});
}

BuiltinResult BuiltinAtomic2SQ(BuiltinContext& call) {
  Cell x = call.Arg(1);
  if (x.tag != ATOM && x.tag != NUM) return BuiltinResult::Fail;
  return call.Return(call.Arg(2), call.NewText(TextOf(call.engine, x)));
}

BuiltinResult BuiltinCompareStr(BuiltinContext& call) {
  TEngine& engine = call.engine;
  Cell a = call.Arg(2), b = call.Arg(3);
  std::optional<std::string> mode = call.Atom(1);
  auto comparable = [](Cell c) { return c.tag == ATOM || c.tag == NUM || IsQuoted(c); };
  if (!mode || !comparable(a) || !comparable(b)) return BuiltinResult::Fail;
  int order;
  // Two numbers compare by value and ignore the mode, so 9 precedes 10. A number beside an atom or
  // quoted text compares as text, where "10" precedes "9".
  if (a.tag == NUM && b.tag == NUM) {
    order = Order(engine.NumberValue(a.value), engine.NumberValue(b.value));
  } else {
    std::string first = TextOf(engine, a), second = TextOf(engine, b);
    // Any mode atom other than "yes" folds both sides first.
    if (*mode != "yes") {
      first = UpperCased(std::move(first));
      second = UpperCased(std::move(second));
    }
    order = Order(first.compare(second), 0);  // byte order, whatever the process's locale
  }
  return call.Return(call.Arg(4), NumberCell(engine, order));
}

}  // namespace quorvel
