// The natives the library's Prolog calls ($-names, which programs cannot write): goal analysis for
// meta-calls, the bags of findall, sorting, text conversions, copying and writing terms, format.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>

#include "Arithmetic.h"
#include "BuiltinFamilies.h"
#include "StandardTerms.h"

namespace quorvel {

using R = BuiltinResult;

namespace {

// ---- building terms

Cell MakeAtom(TEngine& e, const std::string& name) { return Cell{ATOM, e.InternAtom(name)}; }

// Lays the items out from H + 1 and ends with tail, or with NIL when tail has tag 0. A list cell
// points at its head, and the tail sits in the next cell. With H = 10 and items a, b the cells are
// 11: a, 12: LIST 13, 13: b, 14: NIL 14, and the result is LIST 11.
Cell MakeList(TEngine& e, const std::vector<Cell>& items, Cell tail = Cell{}) {
  if (items.empty()) {
    // With no items the list is its tail, so nothing is pushed unless there is no tail either. A
    // NIL cell holds its own heap address, hence H + 1 before the push and H after it.
    if (tail.tag != 0) return tail;
    e.PushHeap(Cell{NIL, e.H + 1});
    return Cell{NIL, e.H};
  }
  const int32_t start = e.H + 1;
  for (size_t i = 0; i < items.size(); ++i) {
    e.PushHeap(items[i]);
    if (i + 1 < items.size()) e.PushHeap(Cell{LIST, e.H + 2});
    else if (tail.tag != 0) e.PushHeap(tail);
    else e.PushHeap(Cell{NIL, e.H + 1});
  }
  return Cell{LIST, start};
}

// The elements of a proper list; false for anything else.
bool ListItems(TEngine& e, Cell c, std::vector<Cell>& items) {
  // Items are appended dereferenced and the vector is not cleared first. On a false return it
  // holds the elements met so far, so callers must not use it then.
  for (c = e.DerefCell(c); c.tag == LIST; c = e.DerefCell(e.ReadHeap(c.value + 1))) {
    items.push_back(e.DerefCell(e.ReadHeap(c.value)));
    // The bound ends the walk on a list whose tail leads back into itself.
    if (items.size() > 50000000) return false;
  }
  return c.tag == NIL;
}

// Pushes a functor cell holding symbol and arity, then the arguments directly after it. The
// arguments must be complete before the call, since nothing may be pushed between these cells.
// With no arguments the result is a plain atom.
Cell Compound(TEngine& e, const std::string& name, const std::vector<Cell>& args) {
  if (args.empty()) return MakeAtom(e, name);
  const int32_t symbol = e.RegisterSymbol(name, static_cast<int>(args.size()));
  const int32_t start = e.H + 1;
  e.PushHeap(Cell{symbol, static_cast<int32_t>(args.size())});
  for (Cell a : args) e.PushHeap(a);
  return Cell{STR, start};
}

// ---- copies of terms kept outside the heap (findall's bags) and brought back

using Image = std::vector<Cell>;  // cell 0 the root; compound and variable cells refer to image positions

// Copies one term into img recursively and returns the cell that stands for it, with image
// positions in place of heap addresses. vars maps a variable's heap address to its image position,
// so a variable met twice stays one variable in the copy.
Cell CopyOut(TEngine& e, Cell c, Image& img, std::map<int32_t, int32_t>& vars) {
  c = e.DerefCell(c);
  switch (c.tag) {
    case REF: {
      // The position offered is the current size, which is where the push below puts the new cell.
      // That cell refers to itself, which is how an unbound variable looks in the image.
      auto [it, fresh] = vars.try_emplace(c.value, static_cast<int32_t>(img.size()));
      if (fresh) img.push_back(Cell{REF, it->second});
      return Cell{REF, it->second};
    }
    case NIL: {
      const int32_t at = static_cast<int32_t>(img.size());
      img.push_back(Cell{NIL, at});
      return Cell{NIL, at};
    }
    case STR: {
      const Cell f = e.ReadHeap(c.value);
      const int32_t at = static_cast<int32_t>(img.size());
      // The functor and its arguments are reserved as one block before any argument is copied.
      // Nested terms then land behind the block and the arguments stay next to their functor.
      img.resize(img.size() + 1 + f.value);
      img[at] = f;
      for (int32_t i = 1; i <= f.value; ++i) {
        // The result goes through a local because the call can grow img and move its storage.
        Cell a = CopyOut(e, e.ReadHeap(c.value + i), img, vars);
        img[at + i] = a;
      }
      return Cell{STR, at};
    }
    case LIST: {
      const int32_t first = static_cast<int32_t>(img.size());
      // The tail is followed in a loop and not by recursion, so a long list does not use up the
      // native stack. Recursion is left for the heads and for the final tail that is not a list.
      for (;;) {
        const int32_t at = static_cast<int32_t>(img.size());
        img.resize(img.size() + 2);
        Cell head = CopyOut(e, e.ReadHeap(c.value), img, vars);
        img[at] = head;
        Cell tail = e.DerefCell(e.ReadHeap(c.value + 1));
        if (tail.tag != LIST) {
          Cell t = CopyOut(e, tail, img, vars);
          img[at + 1] = t;
          break;
        }
        // The size is read after the head has been copied, so it is the position where the next
        // round reserves its pair.
        img[at + 1] = Cell{LIST, static_cast<int32_t>(img.size())};
        c = tail;
      }
      return Cell{LIST, first};
    }
    case SEQ:
    case TUP: {
      const int32_t n = e.ElementCount(c.value);
      const int32_t at = static_cast<int32_t>(img.size());
      img.resize(img.size() + n + 1);
      for (int32_t i = 0; i < n; ++i) {
        Cell x = CopyOut(e, e.ReadHeap(c.value + i), img, vars);
        img[at + i] = x;
      }
      // The closing END cell carries the element count. Its value is no position, and CopyIn
      // leaves it unshifted.
      img[at + n] = Cell{END, n};
      return Cell{c.tag, at};
    }
    default:
      // The remaining tags are kept as they are, since their values are not heap addresses.
      return c;
  }
}

// Slot 0 is reserved for the root before anything is copied, so the term's own cells start at
// position 1. CopyIn counts on this offset.
Image Snapshot(TEngine& e, Cell c) {
  Image img(1);
  std::map<int32_t, int32_t> vars;
  Cell root = CopyOut(e, c, img, vars);
  img[0] = root;
  return img;
}

// The tags whose value is a position and must be shifted when an image moves to the heap. A new
// tag that holds a heap address has to be added here and handled in CopyOut.
bool Relocated(int32_t tag) { return tag == REF || tag == NIL || tag == STR || tag == LIST || tag == SEQ || tag == TUP; }

// The copy on the heap; its root cell.
Cell CopyIn(TEngine& e, const Image& img) {
  const int32_t base = e.H + 1;  // image position 1 lands here
  for (size_t i = 1; i < img.size(); ++i) {
    Cell c = img[i];
    // Position p lands at base + p - 1. With H = 200 before the copy, base is 201, and a cell that
    // refers to position 3 gets 3 + 200 = 203, where the third pushed cell lies.
    if (Relocated(c.tag)) c.value += base - 1;
    e.PushHeap(c);
  }
  // The root is returned and not pushed. An atomic term therefore adds nothing to the heap.
  Cell root = img[0];
  if (Relocated(root.tag)) root.value += base - 1;
  return root;
}

// ---- text of atomic terms

// The text of an atom, number or quoted text; false for anything else.
bool TextOf(TEngine& e, Cell c, std::string& text) {
  c = e.DerefCell(c);
  double v = 0;
  switch (c.tag) {
    case ATOM: text = e.AtomName(c.value); return true;
    case NIL: text = "[]"; return true;
    case NUM: text = e.NumberText(c.value); return true;
    case DSTR:
    case SSTR: text = e.QuotedText(c.value); return true;
    case SEQ:
      // A signed number may be held as a sequence and not as one NUM cell. It is evaluated and
      // then spelled as a number. Other sequences have no text here.
      if (!SignedNumber(e, c, &v)) return false;
      text = e.NumberText(NumberCell(e, v).value);
      return true;
    default: return false;
  }
}

// ASCII only: a small letter followed by letters, digits or underscores. Text such as Abc, 12 or
// the empty string does not qualify, so AtomFrom makes it a quoted text.
bool IsIdentifier(const std::string& t) {
  if (t.empty() || t[0] < 'a' || t[0] > 'z') return false;
  return std::all_of(t.begin(), t.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// An atom made from text: a name is an atom, [] the empty list, any other text single-quoted.
Cell AtomFrom(BuiltinContext& call, const std::string& text) {
  if (IsIdentifier(text)) return MakeAtom(call.engine, text);
  if (text == "[]") return MakeList(call.engine, {});
  return call.NewText(text, SSTR);
}

// A number read from text; tag 0 when the text is not one.
Cell NumberFrom(TEngine& e, std::string text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.erase(0, 1);
  if (text.empty()) return Cell{};
  size_t used = 0;
  double v = 0;
  try {
    // stod throws when nothing converts or the value is out of range, and both count as "not a
    // number".
    v = std::stod(text, &used);
  } catch (...) {
    return Cell{};
  }
  // The text must be used up to its last character, so "12a" and "12 " are refused although
  // leading blanks were dropped. The test of the first character refuses forms stod would accept,
  // such as ".5".
  if (used != text.size() || !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-' || text[0] == '+'))
    return Cell{};
  return NumberCell(e, v);
}

// UTF-8 text and its code points.
std::vector<int32_t> CodePoints(const std::string& s) {
  std::vector<int32_t> codes;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The lead byte alone gives the length of the sequence.
    int n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    // A sequence cut off by the end of the text is taken byte by byte, which keeps the reads below
    // inside the string.
    if (i + n > s.size()) n = 1;
    // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4.
    // For the bytes C3 A9, C3 gives 3, and 3 << 6 | 0x29 is 233.
    int32_t code = n == 1 ? c : c & (0x3F >> (n - 1));
    for (int k = 1; k < n; ++k) code = (code << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    codes.push_back(code);
    i += n;
  }
  return codes;
}

// The inverse of CodePoints for one code: 233 gives C3 A9. The code is not checked against the
// Unicode range here.
std::string Utf8(int32_t code) {
  std::string s;
  if (code < 0x80) {
    s += static_cast<char>(code);
  } else if (code < 0x800) {
    s += static_cast<char>(0xC0 | (code >> 6));
    s += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    s += static_cast<char>(0xE0 | (code >> 12));
    s += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (code >> 18));
    s += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (code & 0x3F));
  }
  return s;
}

// A character follows the same rule as longer text: a is an atom, while A, a blank or the digit 1
// become single-quoted texts. A digit made here is thus a text and not a number.
Cell CharCell(BuiltinContext& call, const std::string& ch) { return AtomFrom(call, ch); }

// The text a list of codes or of one-character items spells; false when it is neither.
bool ListText(TEngine& e, Cell list, std::string& text) {
  std::vector<Cell> items;
  if (!ListItems(e, list, items)) return false;
  for (Cell c : items) {
    std::string t;
    // A number in the list is a code, never a digit: 65 adds A, and 5 adds the character with code
    // 5. Codes and characters may be mixed in one list.
    if (c.tag == NUM) {
      double v = e.NumberValue(c.value);
      if (v < 0 || v > 0x10FFFF || v != std::floor(v)) return false;
      text += Utf8(static_cast<int32_t>(v));
    } else if (TextOf(e, c, t) && CodePoints(t).size() == 1) {
      text += t;
    } else {
      return false;
    }
  }
  // An empty list spells the empty text. Text is appended to, so callers pass it in empty, and
  // after a false return it may hold a part.
  return true;
}

// One number for each code point, not for each byte. The items are finished before MakeList runs
// because the list's cells must lie side by side.
Cell CodesList(TEngine& e, const std::string& text) {
  std::vector<Cell> items;
  for (int32_t code : CodePoints(text)) items.push_back(NumberCell(e, code));
  return MakeList(e, items);
}

// Like CodesList, but each code point is turned back into UTF-8 and becomes a character cell.
Cell CharsList(BuiltinContext& call, const std::string& text) {
  std::vector<Cell> items;
  for (int32_t code : CodePoints(text)) items.push_back(CharCell(call, Utf8(code)));
  return MakeList(call.engine, items);
}

// Expects a dereferenced cell, since a REF that leads to a value would still read as unbound.
bool Bound(Cell c) { return c.tag != REF; }

// ---- writing terms to text

std::string WrittenText(TEngine& e, Cell c, bool quoted) {
  e.FlushTokens();  // what is pending belongs to the output
  // The buffer may already hold text that an outer capture is collecting. It is moved aside here
  // and put back at the end.
  std::string saved = std::move(e.ClauseTextBuffer);
  e.ClauseTextBuffer.clear();
  const bool quote = e.QuoteTexts, plain = e.PlainTexts, capture = e.CaptureText;
  e.QuoteTexts = quoted;
  e.PlainTexts = !quoted;
  e.CaptureText = true;
  e.WriteCell(e.DerefCell(c));
  // The flush must come while CaptureText is still set, so that tokens still pending end up in the
  // buffer and not in the output.
  e.FlushTokens();
  e.CaptureText = capture;
  e.QuoteTexts = quote;
  e.PlainTexts = plain;
  std::string text = std::move(e.ClauseTextBuffer);
  e.ClauseTextBuffer = std::move(saved);
  return text;
}

// Text to the output, its line ends as line ends.
void Emit(TEngine& e, const std::string& text) {
  size_t from = 0;
  // For "a\nb" this puts a with one line end, and the statement after the loop puts b with none.
  // Text that ends in a line end leaves an empty last piece.
  for (size_t nl; (nl = text.find('\n', from)) != std::string::npos; from = nl + 1) e.PutText(text.substr(from, nl - from), 1);
  e.PutText(text.substr(from), 0, true);
}

}  // namespace

// $goal(G, K, A, B): how a goal term runs. K: 0 a goal to call (A), 1 A , B, 2 A ; B, 3 A -> B,
// 4 (A ; B) with A an if-then, 5 \+ A, 6 a cut; fails for what is no goal.
BuiltinResult BuiltinGoalKind(BuiltinContext& call) {
  TEngine& e = call.engine;
  Cell g = e.DerefCell(call.Arg(1));
  // Unifies kind and both parts with arguments 2 to 4, stopping at the first that does not fit.
  // Kinds with a single part get the atom true as B.
  auto answer = [&](int k, Cell a, Cell b) {
    return Result(call.Unify(call.Arg(2), NumberCell(e, k)) && call.Unify(call.Arg(3), a) &&
                  call.Unify(call.Arg(4), b));
  };
  const Cell none = MakeAtom(e, "true");
  // A tuple or sequence is read as the items it would be written with: elements, commas, operators.
  std::vector<Cell> items;
  if (g.tag == TUP || g.tag == SEQ) {
    std::vector<Cell> stack{g};
    std::vector<Cell> cells;
    for (int32_t p = g.value; e.ReadHeap(p).tag != END; ++p) cells.push_back(e.DerefCell(e.ReadHeap(p)));
    const Cell comma = MakeAtom(e, ",");
    for (size_t i = 0; i < cells.size(); ++i) {
      // The commas of a tuple are implied by its structure, so they are put back as items.
      // Operators inside a sequence are already atoms among its elements. A tuple of a and the
      // sequence b ; c becomes a , b ; c.
      if (i > 0 && g.tag == TUP) items.push_back(comma);
      Cell c = cells[i];
      if (c.tag == SEQ)
        for (int32_t p = c.value; e.ReadHeap(p).tag != END; ++p) items.push_back(e.DerefCell(e.ReadHeap(p)));
      else
        items.push_back(c);
    }
    // A lone item is handled as the goal itself by the branch for plain terms.
    if (items.size() == 1) {
      g = items[0];
      items.clear();
    }
  }
  if (items.empty()) {
    if (g.tag == ATOM && e.AtomName(g.value) == "!") return answer(6, none, none);
    if (g.tag == TUP || g.tag == SEQ) return R::Fail;
    if (g.tag == STR) {
      const Cell f = e.ReadHeap(g.value);
      const std::string& name = e.ReadTerm(f.tag).name;
      const Cell a = e.ReadHeap(g.value + 1), b = f.value > 1 ? e.ReadHeap(g.value + 2) : none;
      if (f.value == 2 && name == ",") return answer(1, a, b);
      if (f.value == 2 && name == ";") {
        Cell d = e.DerefCell(a);
        // An if-then-else is a ; whose left side is a -> with two arguments. The left side is
        // dereferenced first, because it may be reached through a variable.
        bool ite = d.tag == STR && e.ReadHeap(d.value).value == 2 && e.ReadTerm(e.ReadHeap(d.value).tag).name == "->";
        return answer(ite ? 4 : 2, a, b);
      }
      if (f.value == 2 && name == "->") return answer(3, a, b);
      if (f.value == 1 && (name == "\\+" || name == "not")) return answer(5, a, none);
      // call(G) is answered as the conjunction G , true.
      if (f.value == 1 && name == "call") return answer(1, a, none);
    }
    if (g.tag != STR && g.tag != ATOM) return R::Fail;
    return answer(0, g, none);
  }
  // the part of items [from, to) as one term
  auto part = [&](size_t from, size_t to) {
    // A single item is returned as it is. More are pushed as a new sequence closed by an END cell
    // with their count.
    if (to - from == 1) return items[from];
    const int32_t start = e.H + 1;
    for (size_t i = from; i < to; ++i) e.PushHeap(items[i]);
    e.PushHeap(Cell{END, static_cast<int32_t>(to - from)});
    return Cell{SEQ, start};
  };
  auto find = [&](const char* name) -> size_t {
    for (size_t i = 0; i < items.size(); ++i)
      if (items[i].tag == ATOM && e.AtomName(items[i].value) == name) return i;
    // The size means "not found", which is why the callers test at < n.
    return items.size();
  };
  const size_t n = items.size();
  // The operators are tried from the loosest to the tightest: ; then -> then , then \+ and last
  // the infix goals. The split is at the first occurrence, so a ; b ; c gives a and b ; c. For a ,
  // b ; c the ; is at 3, giving a , b and c. An operator needs an item on both sides to count.
  if (size_t at = find(";"); at < n && at > 0 && at + 1 < n) {
    bool ite = false;
    for (size_t i = 0; i < at; ++i) ite = ite || (items[i].tag == ATOM && e.AtomName(items[i].value) == "->");
    return answer(ite ? 4 : 2, part(0, at), part(at + 1, n));
  }
  if (size_t at = find("->"); at < n && at > 0 && at + 1 < n) return answer(3, part(0, at), part(at + 1, n));
  if (size_t at = find(","); at < n && at > 0 && at + 1 < n) return answer(1, part(0, at), part(at + 1, n));
  // Tested after the comma, so \+ a , b has already been split and \+ covers a alone.
  if (items[0].tag == ATOM && e.AtomName(items[0].value) == "\\+" && n > 1) return answer(5, part(1, n), none);
  // an infix goal such as X > 2, written as an argument
  static const char* const infix[] = {"=", "==", "\\=", "\\==", "<", "=<", ">", ">=", "is", "=..", "=:=", "=\\=", "@<", "@>", "@=<", "@>="};
  for (const char* op : infix) {
    size_t at = find(op);
    // Also skips an operator that is absent, since find then returns n. For X > 2 the position is
    // 1 and the goal becomes the compound >(X, 2).
    if (at == 0 || at + 1 >= n) continue;
    return answer(0, Compound(e, op, {part(0, at), part(at + 1, n)}), none);
  }
  return R::Fail;
}

// Copies the ball, asks the engine for a catcher and then fails. That failure is what takes
// control to the recovery clause, where BuiltinCatchBall picks up the ball. Without a catcher the
// term is reported as a run error in its quoted form.
BuiltinResult BuiltinThrow(BuiltinContext& call) {
  TEngine& e = call.engine;
  // The copy is taken before FailToCatcher and lives outside the heap, so backtracking to the
  // catcher cannot undo it.
  Image ball = Snapshot(e, call.Arg(1));
  if (e.FailToCatcher()) {
    e.ThrownBall = std::move(ball);
    e.BallInFlight = true;
    return R::Fail;
  }
  e.ReportRunError(0, MessageText(Msg::UncaughtException, WrittenText(e, call.Arg(1), true)));
  return R::Fail;
}

namespace {
// Matches a compound only with exactly two arguments, as the operators of a lambda have.
bool IsCompound(const StandardTerm& t, const char* name) {
  return t.kind == StandardTerm::Compound && t.args.size() == 2 && t.name == name;
}
}  // namespace

// A lambda's parts; free is 0 without Free. Free/Params>>Body reads either way round.
bool LambdaParts(TEngine& e, Cell goal, Cell& free, Cell& params, Cell& body) {
  if (goal.tag != SEQ && goal.tag != STR) return false;
  StandardTerm t = ViewStandard(e, goal);
  free = Cell{};
  // This is the reading Free / (Params >> Body). The other one, (Free / Params) >> Body, is taken
  // apart below.
  if (IsCompound(t, "/")) {
    free = t.args[0];
    t = ViewStandard(e, t.args[1]);
  }
  if (!IsCompound(t, ">>")) return false;
  params = t.args[0];
  body = t.args[1];
  StandardTerm p = ViewStandard(e, params);
  // The test on free keeps a Free found by the first reading from being replaced when the
  // parameters themselves contain a slash.
  if (free.tag == 0 && IsCompound(p, "/")) {
    free = p.args[0];
    params = p.args[1];
  }
  return true;
}

// Runs the same test as CallLambda and drops the parts, so the two agree on what a lambda is.
bool IsLambda(TEngine& e, Cell goal) {
  Cell free, params, body;
  return LambdaParts(e, goal, free, params, body);
}

// A copy of the lambda is called: its parameters take the arguments, the arguments left over are
// added to the body, and the variables of Free stay the caller's.
BuiltinResult CallLambda(BuiltinContext& call) {
  TEngine& e = call.engine;
  Cell free, paramList, body, ownFree, ownParams, ownBody;
  // Working on a copy leaves the variables of the original lambda unbound, so the same lambda can
  // be called again with other arguments.
  if (!LambdaParts(e, CopyIn(e, Snapshot(e, call.Arg(1))), free, paramList, body)) return R::Fail;
  // The copy has fresh variables throughout. Unifying its Free with the one of the original ties
  // the shared variables back to the caller's.
  if (free.tag != 0 && !(LambdaParts(e, call.Arg(1), ownFree, ownParams, ownBody) && call.Unify(free, ownFree)))
    return R::Fail;
  std::vector<Cell> params, rest;
  // Argument 1 is the lambda, so arity - 1 arguments are available. More parameters than that
  // fail, and fewer leave arguments over.
  if (!ListItems(e, paramList, params) || static_cast<int>(params.size()) > call.arity - 1) return R::Fail;
  for (int i = 2; i <= call.arity; ++i) {
    // Argument i belongs to parameter i - 2. With [X,Y]>>foo and arity 4, arguments 2 and 3 go to
    // X and Y, and argument 4 is left over, so the body becomes foo with that argument.
    const size_t k = static_cast<size_t>(i - 2);
    if (k >= params.size()) rest.push_back(call.Arg(i));
    else if (!call.Unify(params[k], call.Arg(i))) return R::Fail;
  }
  body = e.DerefCell(body);
  if (!rest.empty()) {
    // Only an atom or a structure can take further arguments. A body that is a sequence or a tuple
    // fails here, but is accepted when nothing is left over.
    if (body.tag != ATOM && body.tag != STR) return R::Fail;
    StandardTerm b = ViewStandard(e, body);
    b.args.insert(b.args.end(), rest.begin(), rest.end());
    body = Compound(e, b.name, b.args);
  }
  const int32_t symbol = e.RegisterSymbol("$call", 1);
  if (!symbol) return R::Fail;
  // The finished body is the single argument of the library's $call/1, which runs it. OwnExit is
  // returned because CallPredicate has already set where to go on.
  e.A[1] = body;
  e.CallPredicate(symbol, 1);
  return R::OwnExit;
}

// $catch_enter(Id): the choice point of catch/3's recovery clause, just made, becomes a catcher.
BuiltinResult BuiltinCatchEnter(BuiltinContext& call) {
  // Entries at or above the new choice point's position belong to choice points that are gone.
  // Dropping them keeps the list in rising order of choice, which the pops in the other catch
  // built-ins depend on.
  TEngine& e = call.engine;
  while (!e.Catchers.empty() && e.Catchers.back().choice >= e.B) e.Catchers.pop_back();
  // Besides the choice point, the entry records the mark from MarkTop and the number of open
  // findall bags at this moment. It starts out active.
  e.Catchers.push_back({e.B, e.MarkTop(), e.FindallBags.size(), true});
  // The position of the choice point serves as the Id that $catch_exit gets later.
  return call.Return(call.Arg(1), NumberCell(e, e.B));
}

// $catch_exit(Id, On): the catcher's goal is left (On = 0) or entered again on backtracking (1);
// On = 2: left with no choice point of its own, so the catcher goes (fails otherwise).
BuiltinResult BuiltinCatchExit(BuiltinContext& call) {
  TEngine& e = call.engine;
  auto id = call.Integer(1, 0, INT32_MAX);
  auto on = call.Integer(2, 0, 2);
  if (!id || !on) return R::Fail;
  if (*on == 2) {
    // If B is no longer the catcher's own choice point, the goal has left alternatives behind. The
    // catcher must then stay, and the caller sees a failure.
    if (e.B != *id) return R::Fail;
    while (!e.Catchers.empty() && e.Catchers.back().choice >= *id) e.Catchers.pop_back();
    return R::Succeed;
  }
  // Searches from the newest entry down. An Id that is no longer listed changes nothing and still
  // succeeds.
  for (size_t i = e.Catchers.size(); i-- > 0;)
    if (e.Catchers[i].choice == *id) {
      e.Catchers[i].active = *on == 1;
      break;
    }
  return R::Succeed;
}

// $catch_ball(Ball): in the recovery clause, the ball thrown to it; fails when the clause was
// reached by plain backtracking.
BuiltinResult BuiltinCatchBall(BuiltinContext& call) {
  // Here an entry equal to B is kept, since its choice point still exists. BuiltinCatchEnter drops
  // equal ones too, because there B has just been made anew.
  TEngine& e = call.engine;
  while (!e.Catchers.empty() && e.Catchers.back().choice > e.B) e.Catchers.pop_back();
  if (!e.BallInFlight) return R::Fail;
  // Cleared before the ball is returned, so a ball is delivered once and a later plain failure
  // into a recovery clause is not taken for a throw.
  e.BallInFlight = false;
  return call.Return(call.Arg(1), CopyIn(e, e.ThrownBall));
}

// $kind(X, K): 0 variable, 1 number, 2 atom, 3 string, 4 compound, as the standard order ranks them.
BuiltinResult BuiltinTermKind(BuiltinContext& call) {
  StandardTerm t = ViewStandard(call.engine, call.Arg(1));
  // The enumerator's value is passed on as the number, so the order of StandardTerm's kinds is
  // part of the contract with the library.
  return call.Return(call.Arg(2), NumberCell(call.engine, t.kind));
}

// Succeeds for a list that ends in []. A list with an unbound tail fails and is not completed.
BuiltinResult BuiltinIsList(BuiltinContext& call) {
  std::vector<Cell> items;
  return Result(ListItems(call.engine, call.Arg(1), items));
}

// The bags form a stack and the Id returned is an index into it: 0 for the first, 1 for a findall
// begun inside that one.
BuiltinResult BuiltinBagBegin(BuiltinContext& call) {
  TEngine& e = call.engine;
  e.FindallBags.emplace_back();
  return call.Return(call.Arg(1), NumberCell(e, static_cast<double>(e.FindallBags.size() - 1)));
}

// Stores the solution as an image off the heap, so it outlives the backtracking that finds the
// next one. An Id that names no open bag fails.
BuiltinResult BuiltinBagAdd(BuiltinContext& call) {
  TEngine& e = call.engine;
  auto bag = call.Integer(1, 0, static_cast<int64_t>(e.FindallBags.size()) - 1);
  if (!bag) return R::Fail;
  e.FindallBags[*bag].push_back(Snapshot(e, call.Arg(2)));
  return R::Succeed;
}

// Brings the solutions back in the order they were added. Each image is copied in on its own, so
// different solutions share no variables.
BuiltinResult BuiltinBagCollect(BuiltinContext& call) {
  TEngine& e = call.engine;
  auto bag = call.Integer(1, 0, static_cast<int64_t>(e.FindallBags.size()) - 1);
  if (!bag) return R::Fail;
  std::vector<Cell> items;
  // CopyIn pushes cells, so it is finished for all solutions before MakeList lays out the list
  // itself.
  for (const Image& img : e.FindallBags[*bag]) items.push_back(CopyIn(e, img));
  e.FindallBags.resize(*bag);  // with it go the bags of findalls left inside it
  return call.Return(call.Arg(2), MakeList(e, items));
}

// Argument 1 receives the order as one of the atoms <, > and =, for arguments 2 and 3 in the
// standard order.
BuiltinResult BuiltinCompareOrder(BuiltinContext& call) {
  int c = CompareStandard(call.engine, call.Arg(2), call.Arg(3));
  return call.Return(call.Arg(1), MakeAtom(call.engine, c < 0 ? "<" : c > 0 ? ">" : "="));
}

// $sort(L, Mode, S): mode 0 sorts and drops duplicates, 1 keeps them.
BuiltinResult BuiltinSortList(BuiltinContext& call) {
  TEngine& e = call.engine;
  std::vector<Cell> items;
  auto mode = call.Integer(2, 0, 1);
  if (!mode || !ListItems(e, call.Arg(1), items)) return R::Fail;
  // Sorting has to come before the removal of duplicates, because unique compares neighbours only.
  // Among equal terms the first in the list is kept.
  std::stable_sort(items.begin(), items.end(), [&](Cell a, Cell b) { return CompareStandard(e, a, b) < 0; });
  if (*mode == 0)
    items.erase(std::unique(items.begin(), items.end(), [&](Cell a, Cell b) { return CompareStandard(e, a, b) == 0; }),
                items.end());
  return call.Return(call.Arg(3), MakeList(e, items));
}

// The key of a pair K-V; tag 0 for anything else.
Cell PairKey(TEngine& e, Cell c) {
  StandardTerm t = ViewStandard(e, c);
  return t.kind == StandardTerm::Compound && t.name == "-" && t.args.size() == 2 ? t.args[0] : Cell{};
}

// Sorts by key alone and keeps pairs with equal keys in their input order: 2-a, 1-b, 2-c becomes
// 1-b, 2-a, 2-c. A single item that is no pair makes the whole call fail.
BuiltinResult BuiltinKeysort(BuiltinContext& call) {
  TEngine& e = call.engine;
  std::vector<Cell> items;
  if (!ListItems(e, call.Arg(1), items)) return R::Fail;
  std::vector<std::pair<Cell, Cell>> keyed;
  for (Cell c : items) {
    Cell k = PairKey(e, c);
    if (k.tag == 0) return R::Fail;
    keyed.emplace_back(k, c);
  }
  std::stable_sort(keyed.begin(), keyed.end(), [&](auto& a, auto& b) { return CompareStandard(e, a.first, b.first) < 0; });
  for (size_t i = 0; i < items.size(); ++i) items[i] = keyed[i].second;
  return call.Return(call.Arg(2), MakeList(e, items));
}

// $sort4(Key, Order, L, S): by the Key-th argument (0: the whole term), Order @<, @=<, @> or @>=.
BuiltinResult BuiltinSortOn(BuiltinContext& call) {
  TEngine& e = call.engine;
  auto key = call.Integer(1, 0, 255);
  auto order = call.Atom(2);
  std::vector<Cell> items;
  if (!key || !order || !ListItems(e, call.Arg(3), items)) return R::Fail;
  // The four orders are two choices in one: the direction, and whether equal keys are dropped (@<
  // and @>) or kept (@=< and @>=).
  const bool descending = *order == "@>" || *order == "@>=", unique = *order == "@<" || *order == "@>";
  if (!descending && !unique && *order != "@=<") return R::Fail;
  std::vector<std::pair<Cell, Cell>> keyed;
  for (Cell c : items) {
    Cell k = c;
    if (*key > 0) {
      StandardTerm t = ViewStandard(e, c);
      // An item that is no compound or has too few arguments fails the whole sort and is not
      // skipped.
      if (t.kind != StandardTerm::Compound || static_cast<int64_t>(t.args.size()) < *key) return R::Fail;
      k = t.args[*key - 1];
    }
    keyed.emplace_back(k, c);
  }
  // A descending sort turns the comparison round instead of reversing the result, so items with
  // equal keys keep their input order in both directions.
  auto less = [&](auto& a, auto& b) {
    int c = CompareStandard(e, a.first, b.first);
    return descending ? c > 0 : c < 0;
  };
  std::stable_sort(keyed.begin(), keyed.end(), less);
  items.clear();
  // Duplicates are judged by the key, not by the whole term. With key 1 and @<, the list p(2,a),
  // p(1,b), p(2,c) gives p(1,b), p(2,a).
  for (size_t i = 0; i < keyed.size(); ++i)
    if (!unique || i == 0 || CompareStandard(e, keyed[i - 1].first, keyed[i].first) != 0) items.push_back(keyed[i].second);
  return call.Return(call.Arg(4), MakeList(e, items));
}

// Two terms alike but for the names of their variables.
bool Variant(TEngine& e, Cell a, Cell b, std::map<int32_t, int32_t>& ab, std::map<int32_t, int32_t>& ba) {
  StandardTerm x = ViewStandard(e, a), y = ViewStandard(e, b);
  if (x.kind != y.kind) return false;
  switch (x.kind) {
    case StandardTerm::Variable: {
      // Both directions are recorded because the renaming must be one to one. For f(X,Y) and
      // f(Z,Z) the first map accepts Y to Z, but the second already holds Z to X, so the terms are
      // no variants.
      auto [i, newA] = ab.try_emplace(x.address, y.address);
      auto [j, newB] = ba.try_emplace(y.address, x.address);
      return i->second == y.address && j->second == x.address;
    }
    case StandardTerm::Number: return x.number == y.number;
    case StandardTerm::Atom:
    case StandardTerm::String: return x.name == y.name;
    case StandardTerm::Compound:
      if (x.name != y.name || x.args.size() != y.args.size()) return false;
      for (size_t i = 0; i < x.args.size(); ++i)
        if (!Variant(e, x.args[i], y.args[i], ab, ba)) return false;
      return true;
  }
  return false;
}

// The maps start empty for each call and are shared by the whole comparison, so a variable keeps
// its partner across all arguments.
BuiltinResult BuiltinVariant(BuiltinContext& call) {
  std::map<int32_t, int32_t> ab, ba;
  return Result(Variant(call.engine, call.Arg(1), call.Arg(2), ab, ba));
}

namespace {
// Collects variables depth first, left to right, in order of first appearance. The caller owns
// seen and may pass it to several calls, and then a variable met in an earlier call is not added
// again.
void Variables(TEngine& e, Cell c, std::vector<Cell>& out, std::vector<int32_t>& seen) {
  c = e.DerefCell(c);
  if (c.tag == REF) {
    if (std::find(seen.begin(), seen.end(), c.value) == seen.end()) {
      seen.push_back(c.value);
      out.push_back(c);
    }
    return;
  }
  StandardTerm t = ViewStandard(e, c);
  for (Cell a : t.args) Variables(e, a, out, seen);
}
}  // namespace

// The list holds the term's own variables and not copies, so binding one of them binds it in the
// term.
BuiltinResult BuiltinTermVariables(BuiltinContext& call) {
  std::vector<Cell> vars;
  std::vector<int32_t> seen;
  Variables(call.engine, call.Arg(1), vars, seen);
  return call.Return(call.Arg(2), MakeList(call.engine, vars));
}

// $free_goal(T, G, W, Goal): Goal is G without its V^ prefixes; W lists the variables of Goal
// that are neither in T nor bound by ^.
BuiltinResult BuiltinFreeGoal(BuiltinContext& call) {
  TEngine& e = call.engine;
  std::vector<Cell> bound;
  std::vector<int32_t> seen;
  // What matters from here on is seen: it marks the variables of the template, and the loop adds
  // those bound by ^. For T = X and G = Y^p(X,Y,Z) the result is W = [Z] and Goal = p(X,Y,Z).
  Variables(e, call.Arg(1), bound, seen);
  Cell g = call.Arg(2);
  // Takes off one prefix per round, so X^Y^G loses both.
  for (;;) {
    StandardTerm t = ViewStandard(e, g);
    if (t.kind != StandardTerm::Compound || t.name != "^" || t.args.size() != 2) break;
    Variables(e, t.args[0], bound, seen);
    g = t.args[1];
  }
  std::vector<Cell> witness;  // (Variables passes over the ones already seen)
  Variables(e, g, witness, seen);
  return Result(call.Unify(call.Arg(3), MakeList(e, witness)) && call.Unify(call.Arg(4), g));
}

// Copying out and in again gives every variable a fresh counterpart, while variables that occur
// twice stay shared within the copy.
BuiltinResult BuiltinCopyTerm(BuiltinContext& call) {
  TEngine& e = call.engine;
  return call.Return(call.Arg(2), CopyIn(e, Snapshot(e, call.Arg(1))));
}

// $text(Mode, X, Y): the conversions of the atom and text predicates, by the library's numbering.
BuiltinResult BuiltinTextConvert(BuiltinContext& call) {
  TEngine& e = call.engine;
  auto mode = call.Integer(1, 0, 15);
  if (!mode) return R::Fail;
  const Cell x = call.Arg(2), y = call.Arg(3);
  std::string text;
  auto give = [&](Cell to, Cell value) { return call.Return(to, value); };
  switch (*mode) {
    case 0:   // atom_codes
    case 1:   // atom_chars
    case 11:  // string_chars
    case 12:  // string_codes
      // A first argument that is bound and has a text decides the direction. Otherwise the text is
      // read from the second argument, as a list or a double-quoted text.
      if (Bound(x) && TextOf(e, x, text)) return give(y, *mode == 0 || *mode == 12 ? CodesList(e, text) : CharsList(call, text));
      if (!ListText(e, y, text) && !(y.tag == DSTR && TextOf(e, y, text))) return R::Fail;
      // The atom modes 0 and 1 build the result through AtomFrom, the string modes make a
      // double-quoted text.
      return give(x, *mode <= 1 ? AtomFrom(call, text) : call.NewText(text, DSTR));
    case 2: {  // char_code
      if (Bound(x) && TextOf(e, x, text)) {
        auto codes = CodePoints(text);
        // The length is counted in code points, so a character of several bytes is still a single
        // one.
        return codes.size() == 1 ? give(y, NumberCell(e, codes[0])) : R::Fail;
      }
      auto code = call.Integer(3, 0, 0x10FFFF);
      return code ? give(x, CharCell(call, Utf8(static_cast<int32_t>(*code)))) : R::Fail;
    }
    case 3:  // atom_length
      if (!TextOf(e, x, text)) return R::Fail;
      return give(y, NumberCell(e, static_cast<double>(CodePoints(text).size())));
    case 4:  // number_codes
    case 5:  // number_chars
    case 14: {  // number_string
      if (Bound(x)) {
        // Accepts a number cell or a signed number held as a sequence. An atom or text that merely
        // looks like a number fails in this direction.
        if (x.tag != NUM && !(x.tag == SEQ && TextOf(e, x, text))) return R::Fail;
        if (x.tag == NUM) text = e.NumberText(x.value);
        return give(y, *mode == 4 ? CodesList(e, text) : *mode == 5 ? CharsList(call, text) : call.NewText(text, DSTR));
      }
      // Mode 14 reads the text of any atomic term. Modes 4 and 5 want a list of codes or
      // characters, or a double-quoted text.
      if (!(*mode == 14 ? TextOf(e, y, text) : ListText(e, y, text) || (y.tag == DSTR && TextOf(e, y, text))))
        return R::Fail;
      Cell n = NumberFrom(e, text);
      return n.tag ? give(x, n) : R::Fail;
    }
    case 6: {  // atom_number
      if (Bound(x)) {
        if (!TextOf(e, x, text)) return R::Fail;
        Cell n = NumberFrom(e, text);
        return n.tag ? give(y, n) : R::Fail;
      }
      // In this direction the second argument must be a plain number cell. The atom for 5 comes
      // out as a single-quoted text, because 5 is no identifier.
      if (!TextOf(e, y, text) || y.tag != NUM) return R::Fail;
      return give(x, AtomFrom(call, text));
    }
    case 7:   // atom_string
    case 13:  // string_to_atom
      if (*mode == 7 ? (Bound(x) && TextOf(e, x, text)) : (Bound(x) && TextOf(e, x, text))) {
        return give(y, *mode == 7 ? call.NewText(text, DSTR) : AtomFrom(call, text));
      }
      if (!TextOf(e, y, text)) return R::Fail;
      return give(x, *mode == 7 ? AtomFrom(call, text) : call.NewText(text, DSTR));
    case 8:
    case 9:  // upcase_atom, downcase_atom
      if (!TextOf(e, x, text)) return R::Fail;
      for (char& c : text) c = static_cast<char>(*mode == 8 ? std::toupper(static_cast<unsigned char>(c)) : std::tolower(static_cast<unsigned char>(c)));
      // The result goes through AtomFrom again, so abc in capitals becomes the single-quoted text
      // ABC while a lowercased word is a plain atom.
      return give(y, AtomFrom(call, text));
    case 10:  // term_to_atom
      // Works from term to text only; an unbound first argument fails.
      if (!Bound(x)) return R::Fail;
      return give(y, AtomFrom(call, WrittenText(e, x, true)));
    default:
      return R::Fail;
  }
}

// Joins two atomic terms in one direction. Both must be bound, and numbers count by their text: x
// and 1 give the atom x1.
BuiltinResult BuiltinConcat(BuiltinContext& call) {
  std::string a, b;
  if (!TextOf(call.engine, call.Arg(1), a) || !TextOf(call.engine, call.Arg(2), b)) return R::Fail;
  return call.Return(call.Arg(3), AtomFrom(call, a + b));
}

// $join(L, Sep, A) and $split(A, Sep, L): atomic_list_concat's two directions.
BuiltinResult BuiltinJoin(BuiltinContext& call) {
  TEngine& e = call.engine;
  std::vector<Cell> items;
  std::string sep, text, part;
  if (!ListItems(e, call.Arg(1), items) || !TextOf(e, call.Arg(2), sep)) return R::Fail;
  for (size_t i = 0; i < items.size(); ++i) {
    if (!TextOf(e, items[i], part)) return R::Fail;
    // The separator goes before every item but the first, so a, b, c with "-" give a-b-c. An empty
    // list gives the empty text.
    text += (i ? sep : "") + part;
  }
  return call.Return(call.Arg(3), AtomFrom(call, text));
}

BuiltinResult BuiltinSplit(BuiltinContext& call) {
  TEngine& e = call.engine;
  std::string text, sep;
  // An empty separator has to be refused, since it would be found at the same position again and
  // the loop would not advance.
  if (!TextOf(e, call.Arg(1), text) || !TextOf(e, call.Arg(2), sep) || sep.empty()) return R::Fail;
  std::vector<Cell> parts;
  size_t from = 0;
  for (size_t at; (at = text.find(sep, from)) != std::string::npos; from = at + sep.size())
    parts.push_back(AtomFrom(call, text.substr(from, at - from)));
  // The rest after the last separator is added even when empty. Splitting "a,,b" at "," gives a,
  // the empty text and b, and text without a separator gives a list of one.
  parts.push_back(AtomFrom(call, text.substr(from)));
  return call.Return(call.Arg(3), MakeList(e, parts));
}

// $char_type(C, T) for a character or a code: alpha, alnum, digit(W), digit, space, white, upper(L),
// upper, lower(U), lower, punct, csym, csymf, graph, end_of_line.
BuiltinResult BuiltinCharType(BuiltinContext& call) {
  TEngine& e = call.engine;
  Cell c = call.Arg(1);
  int32_t code = -1;
  std::string text;
  if (c.tag == NUM) code = static_cast<int32_t>(e.NumberValue(c.value));
  else if (TextOf(e, c, text) && CodePoints(text).size() == 1) code = CodePoints(text)[0];
  if (code < 0) return R::Fail;
  const bool ascii = code < 128;
  // The ctype functions are given 0 for codes from 128 on, which keeps their argument in range and
  // makes the digit, case, space and punctuation tests fail there.
  const int ch = ascii ? code : 0;
  StandardTerm t = ViewStandard(e, call.Arg(2));
  const std::string& type = t.name;
  // Outside ASCII there is no table: codes from 0xC0 on count as letters, those from 128 to 0xBF
  // do not.
  auto isAlpha = [&] { return ascii ? std::isalpha(ch) != 0 : code >= 0xC0; };
  if (t.kind == StandardTerm::Atom) {
    if (type == "alpha") return Result(isAlpha() || std::isdigit(ch) || ch == '_');
    if (type == "alnum") return Result(isAlpha() || std::isdigit(ch));
    if (type == "digit") return Result(std::isdigit(ch));
    if (type == "space" || type == "white") return Result(std::isspace(ch));
    if (type == "upper") return Result(std::isupper(ch));
    if (type == "lower") return Result(std::islower(ch));
    if (type == "punct") return Result(std::ispunct(ch));
    if (type == "csym") return Result(isAlpha() || std::isdigit(ch) || ch == '_');
    if (type == "csymf") return Result(isAlpha() || ch == '_');
    if (type == "graph") return Result(std::isgraph(ch) || code >= 0xC0);
    if (type == "end_of_line") return Result(ch == '\n' || ch == '\r');
    return R::Fail;
  }
  if (t.kind != StandardTerm::Compound || t.args.size() != 1) return R::Fail;
  const bool asCode = c.tag == NUM;
  // The answer takes the form of the question: a code for a code, a character for a character.
  auto same = [&](int other) { return asCode ? NumberCell(e, other) : CharCell(call, Utf8(other)); };
  // The weight is the distance from '0': for '7' it is 55 - 48 = 7.
  if (type == "digit" && std::isdigit(ch)) return call.Return(t.args[0], NumberCell(e, ch - '0'));
  // upper(L) holds for a capital and gives its small letter. lower(U) is the mirror image, and
  // both fail for other characters.
  if (type == "upper" && std::isupper(ch)) return call.Return(t.args[0], same(std::tolower(ch)));
  if (type == "lower" && std::islower(ch)) return call.Return(t.args[0], same(std::toupper(ch)));
  // Unlike upper and lower, the two conversions succeed for every character and return it
  // unchanged when it has no other case.
  if (type == "to_lower") return call.Return(t.args[0], same(ascii ? std::tolower(ch) : code));
  if (type == "to_upper") return call.Return(t.args[0], same(ascii ? std::toupper(ch) : code));
  return R::Fail;
}

// $read(Got): the next term of the program's input, up to its full stop, made the clause
// $read_(Term) for read/1 to take; Got is ok, or eof at the end of the input.
BuiltinResult BuiltinReadClause(BuiltinContext& call) {
  TEngine& e = call.engine;
  // Pending output is written before the program waits for input.
  e.FlushTokens();
  std::string text, line;
  while (e.host().ReadProgramLine(line)) {
    // Lines are joined by a blank, so a term may run over several of them.
    text += line + " ";
    const size_t end = text.find_last_not_of(" \t\r\n");
    // Only a full stop at the end of a line closes the term; one in the middle of a line is read
    // as part of it.
    if (end != std::string::npos && text[end] == '.') {
      text.erase(end);
      break;
    }
  }
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) return call.Return(call.Arg(1), MakeAtom(e, "eof"));
  if (!e.CompileQueuedClause) return R::Fail;
  // LibraryCompiling is saved because this can run while it is already set. It is put back whether
  // or not the clause compiles.
  const bool library = e.LibraryCompiling;
  e.BuiltinCompiling = e.LibraryCompiling = true;
  e.ReleaseLines();
  // The input is wrapped as the argument of a fact: foo(X). is queued as $read_(foo(X)) . and
  // read/1 then takes the term from that clause.
  e.QueueLine("$read_(" + text + ") .");
  const bool compiled = e.CompileQueuedClause();
  e.ReleaseLines();
  e.BuiltinCompiling = false;
  e.LibraryCompiling = library;
  return compiled ? call.Return(call.Arg(1), MakeAtom(e, "ok")) : R::Fail;
}

// $write(Mode, T): 0 as write/1 (texts unquoted), 1 as writeq/1 and print/1.
BuiltinResult BuiltinWriteTerm(BuiltinContext& call) {
  TEngine& e = call.engine;
  auto mode = call.Integer(1, 0, 1);
  if (!mode) return R::Fail;
  const bool plain = e.PlainTexts;
  e.QuoteTexts = *mode == 1;
  e.PlainTexts = *mode == 0;
  e.WriteCell(call.Arg(2));
  e.QuoteTexts = true;
  e.PlainTexts = plain;
  e.PutText(std::string(), 0, true);
  return R::Succeed;
}

// $format(F, Args): format/2's directives ~w ~p ~q ~a ~d ~D ~s ~e ~f ~g ~n ~c ~r ~t ~| ~+ ~i ~*.
BuiltinResult BuiltinFormat(BuiltinContext& call) {
  TEngine& e = call.engine;
  std::string format;
  // Text is tried before a list. TextOf leaves format untouched when it fails, so ListText starts
  // from an empty string.
  if (!TextOf(e, call.Arg(1), format) && !ListText(e, call.Arg(1), format)) return R::Fail;
  std::vector<Cell> args;
  // An argument that is no proper list stands for a single argument. The assignment also discards
  // elements gathered before the list turned out improper.
  if (!ListItems(e, call.Arg(2), args)) args = {e.DerefCell(call.Arg(2))};
  size_t next = 0;
  std::string out;        // the text of the finished columns
  std::string line;       // the column being filled
  size_t lineStart = 0;   // where the current line began in out + line
  size_t columnStart = 0; // where the current column began, counted from the line's start
  std::vector<std::pair<size_t, char>> fills;  // ~t positions within `line`
  // Columns are counted in code points, so a character of several bytes takes up one column.
  auto column = [&]() { return CodePoints(out.substr(lineStart)).size() + CodePoints(line).size(); };
  auto takeArg = [&](Cell& a) {
    if (next >= args.size()) return false;
    a = args[next++];
    return true;
  };
  // Pads the column up to target and moves it to out. With ab in the line, ~t before it and target
  // 5, three fill characters go in front. Text that already reaches the target is neither padded
  // nor cut.
  auto closeColumn = [&](size_t target) {
    size_t width = CodePoints(line).size();
    size_t start = CodePoints(out.substr(lineStart)).size();
    if (start + width < target) {
      size_t pad = target - start - width;
      if (fills.empty()) {
        line.append(pad, ' ');
      } else {  // the padding goes where ~t stood (the first of them)
        auto [at, ch] = fills.front();
        line.insert(at, std::string(pad, ch));
      }
    }
    out += line;
    line.clear();
    fills.clear();
    columnStart = target;
  };
  for (size_t i = 0; i < format.size(); ++i) {
    char c = format[i];
    if (c != '~') {
      line += c;
      // A line end in the format text starts a new line as ~n does: column counting begins again
      // and pending ~t marks are dropped.
      if (c == '\n') {
        out += line;
        line.clear();
        fills.clear();
        lineStart = out.size();
        columnStart = 0;
      }
      continue;
    }
    if (++i >= format.size()) break;
    std::string number;
    while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i]))) number += format[i++];
    if (i < format.size() && format[i] == '*') {
      Cell a;
      if (!takeArg(a) || a.tag != NUM) return R::Fail;
      // With ~* the next argument supplies the number, before the directive takes its own
      // argument.
      number = std::to_string(static_cast<long long>(e.NumberValue(a.value)));
      ++i;
    } else if (i < format.size() && format[i] == '`' && i + 2 < format.size()) {
      // A character after a backquote gives its code as the number: ~`-t has 45, the code of the
      // minus sign. Stepping on by two reaches the directive letter.
      number = std::to_string(static_cast<unsigned char>(format[i + 1]));
      i += 2;
    }
    if (i >= format.size()) break;
    const char d = format[i];
    // -1 means that no number was given, which differs from an explicit 0. Each directive picks
    // its own default.
    const int n = number.empty() ? -1 : std::atoi(number.c_str());
    Cell a;
    switch (d) {
      case 'w': case 'p': case 'q': case 'a':
        if (!takeArg(a)) return R::Fail;
        line += WrittenText(e, a, d == 'q');
        break;
      case 'd': case 'D': {
        if (!takeArg(a) || e.DerefCell(a).tag != NUM) return R::Fail;
        double v = e.NumberValue(e.DerefCell(a).value);
        if (v != std::floor(v)) return R::Fail;
        std::string digits = std::to_string(static_cast<long long>(std::fabs(v)));
        // Puts a decimal point n digits from the right, padding with zeros so that a digit stays
        // in front. For 5 and n = 2, "5" grows to "005" and becomes "0.05".
        if (n > 0) {
          while (static_cast<int>(digits.size()) <= n) digits.insert(0, "0");
          digits.insert(digits.size() - n, ".");
        }
        if (d == 'D') {
          size_t end = digits.find('.');
          if (end == std::string::npos) end = digits.size();
          // Sets commas from the right, in the integer part only. For 1234567 the first goes in at
          // 4 and the next at 1, giving 1,234,567.
          for (int k = static_cast<int>(end) - 3; k > 0; k -= 3) digits.insert(static_cast<size_t>(k), ",");
        }
        line += (v < 0 ? "-" : "") + digits;
        break;
      }
      case 'f': case 'e': case 'g': {
        if (!takeArg(a)) return R::Fail;
        // EvaluateNumber takes a heap address, so the argument is pushed first. This lets ~f, ~e
        // and ~g accept an expression as well as a number.
        e.PushHeap(a);
        Cell v = EvaluateNumber(e, e.H);
        if (v.tag != NUM) return R::Fail;
        char buffer[512];
        // Builds the C conversion, such as %.2f for ~2f, with six digits when no number is given.
        const std::string spec = std::string("%.") + std::to_string(n < 0 ? 6 : n) + d;
        std::snprintf(buffer, sizeof buffer, spec.c_str(), e.NumberValue(v.value));
        line += buffer;
        break;
      }
      case 's': {
        std::string text;
        // The list reading comes first so that [] prints nothing; as an atomic term it would print
        // its two brackets. TextOf overwrites whatever a failed ListText left behind.
        if (!takeArg(a) || !(ListText(e, a, text) || TextOf(e, a, text))) return R::Fail;
        line += text;
        break;
      }
      case 'n': line.append(n < 0 ? 1 : n, '\n'); out += line; line.clear(); fills.clear(); lineStart = out.size(); columnStart = 0; break;
      case 'c': {
        if (!takeArg(a) || e.DerefCell(a).tag != NUM) return R::Fail;
        for (int k = 0; k < (n < 0 ? 1 : n); ++k) line += Utf8(static_cast<int32_t>(e.NumberValue(e.DerefCell(a).value)));
        break;
      }
      case 'r': {
        // The radix has no default: a missing number is -1 and fails with the other values outside
        // 2 to 36.
        if (!takeArg(a) || e.DerefCell(a).tag != NUM || n < 2 || n > 36) return R::Fail;
        long long v = static_cast<long long>(e.NumberValue(e.DerefCell(a).value));
        std::string digits;
        // Negating after the change to unsigned also works for the lowest value, whose positive
        // counterpart does not fit a long long.
        unsigned long long u = v < 0 ? -static_cast<unsigned long long>(v) : v;
        // The body runs at least once, so 0 prints as 0. For 255 in radix 16 the remainders are 15
        // and 15, giving ff.
        do digits.insert(0, 1, "0123456789abcdefghijklmnopqrstuvwxyz"[u % n]); while (u /= n);
        line += (v < 0 ? "-" : "") + digits;
        break;
      }
      case '~': line += '~'; break;
      case 'i': if (!takeArg(a)) return R::Fail; break;
      // Marks the place for the padding as an offset in the column being filled; closeColumn uses
      // it later. The number, if given, is the code of the fill character.
      case 't': fills.emplace_back(line.size(), n < 0 ? ' ' : static_cast<char>(n)); break;
      case '|': closeColumn(n < 0 ? column() : static_cast<size_t>(n)); break;
      // ~+ counts from where the previous column stop was set, eight columns by default, while ~|
      // names a column counted from the start of the line.
      case '+': closeColumn(columnStart + (n < 0 ? 8 : n)); break;
      default: return R::Fail;
    }
  }
  out += line;
  // The text goes out only after the whole format has been worked through, so a directive that
  // fails leaves none of it in the output.
  Emit(e, out);
  return R::Succeed;
}

}  // namespace quorvel
