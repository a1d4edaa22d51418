/*
 * Checks the shape of one clause or goal held in Segment[1..SegmentLength] and rewrites it into
 * the form name, parenthesised arguments, end token. StructureCheck renames anonymous variables,
 * moves an infix comparison to the front, separates symbols from a following parenthesis, and then
 * pairs the brackets into TopGroups and NestedGroups. CheckArguments needs those two lists, so it
 * has to run afterwards; it leaves the argument counts in GroupArity, indexed by the position of
 * the opening bracket, where term parsing reads them.
 */
#include <algorithm>

#include "Coding.h"

namespace quorvel {

namespace {

// The operators that StructureCheck may turn from infix into prefix form.
bool IsComparison(const std::string& text) {
  return text == "=" || text == "==" || text == "\\=" || text == "\\==" || text == "<" ||
         text == "=<" || text == ">" || text == ">=" || text == "is" || text == "iS" ||
         text == "=.." || text == "=:=" || text == "=\\=" || text == "@<" || text == "@>" || text == "@=<" ||
         text == "@>=";
}

bool IsOpening(uint16_t kind) { return kind == TK_OPEN || kind == TK_OPEN_LIST; }
bool IsClosing(uint16_t kind) { return kind == TK_CLOSE || kind == TK_CLOSE_LIST; }
// A semicolon needs something on both sides like the others, but CheckArguments does not count it
// as starting a new argument.
bool IsArgumentSeparator(uint16_t kind) {
  return kind == TK_COMMA || kind == TK_SEMICOLON || kind == TK_BAR;
}

// An atom that ended its line, then the separator: atom, space mark, separator.
bool IsSpacedAtom(const std::array<Token, SegmentSlots>& segment, int length) {
  if (length != 3 || segment[1].kind != TK_ATOM || segment[2].kind != TK_SPACE) return false;
  uint16_t k = segment[3].kind;
  return k == TK_COMMA || k == TK_ARROW || k == TK_END || k == TK_NECK || k == TK_SEMICOLON;
}

}  // namespace

bool TCoding::StructureCheck() {
  TopGroups.clear();
  NestedGroups.clear();
  if (SegmentLength > MaxSegment) return CheckLimit(0, SegmentLength, 7, MaxSegment);

  // Anonymous variables are renamed everywhere, also after an infix operator,
  // so that two "_" never share a variable.
  bool infix = false;
  bool hasParen = false;
  int depth = 0;
  for (int i = 1; i <= SegmentLength; ++i) {
    Token& t = Segment[i];
    if (t.text == "_") {
      t.kind = TK_VARIABLE;
      // Each occurrence takes the next counter value: with AnonCounter at 4, two underscores
      // become _5 and _6.
      t.text = "_" + std::to_string(++AnonCounter);
    } else if (t.kind == TK_OPEN) {
      ++depth;
      hasParen = true;
    } else if (t.kind == TK_CLOSE) {
      --depth;
    } else if (!infix && depth == 0 && i > 1 && IsComparison(t.text)) {
      // Only a comparison outside parentheses and after the first token makes the segment infix.
      // =(X, Y) is already in prefix form and foo(a < b) has its own functor.
      infix = true;
    }
  }

  // A lone atom at a line end carries a space mark; it needs no parentheses.
  if (!infix && !hasParen && SegmentLength >= 3 && !IsSpacedAtom(Segment, SegmentLength))
    return Fail(Msg::ParenthesesNeeded);

  if (infix && SegmentLength > 2) {
    // Room for the operator in front and the two parentheses. X = Y . has 4 tokens and becomes = (
    // X , Y ) . with 7: the operator is copied to slot 1 and a comma takes its old place.
    int length = SegmentLength + 3;
    if (!CheckLimit(0, length, 7, MaxSegment)) return false;
    Segment[length] = Segment[SegmentLength];
    Segment[length - 1] = Token{TK_CLOSE, ")"};
    // Runs from the top down because source and target overlap; going upwards would overwrite
    // tokens not yet moved.
    for (int i = SegmentLength - 1; i >= 1; --i) Segment[i + 2] = Segment[i];
    Segment[2] = Token{TK_OPEN, "("};
    SegmentLength = length;
    int operators = 0, nesting = 0;
    // Starts at the added parenthesis, so nesting is 1 for the operands themselves.
    for (int i = 2; i < SegmentLength; ++i) {
      const uint16_t k = Segment[i].kind;
      if (k == TK_OPEN || k == TK_OPEN_LIST) ++nesting;
      else if (k == TK_CLOSE || k == TK_CLOSE_LIST) --nesting;
      // standard mode: a comparison inside an argument (X = f(a < b)) is the argument's
      if (StandardMode && nesting != 1) continue;
      if (k == TK_ATOM && IsComparison(Segment[i].text)) {
        Segment[1] = Segment[i];
        Segment[i] = Token{TK_COMMA, ","};
        ++operators;
      }
    }
    // One comparison gives the two arguments of the goal; a second, as in X = Y = Z, would leave
    // three.
    if (operators > 1) return Fail(Msg::NotAPrologClause);
  }

  // The tests that follow read Segment[2], which needs at least two tokens.
  if (SegmentLength <= 1) return Fail(Msg::EmptyClause);

  switch (Segment[1].kind) {
    case TK_ATOM: case TK_DQUOTE: case TK_SQUOTE: case TK_END: case TK_NECK: case TK_QUERY:
      break;
    default:
      return Fail(Msg::SyntaxNotAClause);
  }

  // A symbol before "(" inside the goal stands alone; the group becomes a tuple.
  for (int i = SegmentLength; i >= 3; --i) {
    const Token& before = Segment[i - 1];
    if (Segment[i].kind != TK_OPEN || before.kind != TK_ATOM) continue;
    if (!before.text.empty() && before.text[0] >= 'a' && before.text[0] <= 'z') continue;
    int length = SegmentLength + 1;
    if (!CheckLimit(0, length, 7, MaxSegment)) return false;
    for (int j = SegmentLength; j >= i; --j) Segment[j + 1] = Segment[j];
    Segment[i] = Token{};
    SegmentLength = length;
  }

  // Drops the space mark, leaving the atom and its separator. This comes before CheckNeck, which
  // expects the separator in slot 2.
  if (IsSpacedAtom(Segment, SegmentLength)) {
    Segment[2] = Segment[3];
    Segment[3] = Token{};
    SegmentLength = 2;
  }

  if (!CheckNeck()) return false;

  // Top groups are recorded as they open, nested ones as they close.
  std::array<int, SegmentSlots> stack;     // positions of the open brackets
  std::array<int, SegmentSlots> topIndex;  // their TopGroups index, -1 when nested
  int open = 0;
  for (int i = 1; i <= SegmentLength; ++i) {
    uint16_t kind = Segment[i].kind;
    if (IsOpening(kind)) {
      // With fewer than two brackets open this is the goal's own group or one directly inside it.
      // In f(g(h(x))) the groups of f and g are top groups and that of h is nested.
      if (open < 2) {
        if (static_cast<int>(TopGroups.size()) >= MaxGroups) return Fail(Msg::TooManyGroups);
        topIndex[open] = static_cast<int>(TopGroups.size());
        // The close position stays 0 until the matching bracket is met.
        TopGroups.push_back(Group{i, 0});
      } else {
        topIndex[open] = -1;
      }
      stack[open++] = i;
    } else if (IsClosing(kind)) {
      // The innermost open bracket must be of the same sort, so ( ] and [ ) are refused.
      uint16_t expected = kind == TK_CLOSE ? TK_OPEN : TK_OPEN_LIST;
      if (open == 0 || Segment[stack[open - 1]].kind != expected)
        return Fail(kind == TK_CLOSE ? Msg::OpenParenMismatch : Msg::OpenBracketMismatch);
      --open;
      if (topIndex[open] >= 0) {
        TopGroups[topIndex[open]].close = i;
      } else {
        if (static_cast<int>(NestedGroups.size()) >= MaxGroups) return Fail(Msg::TooManyGroups);
        NestedGroups.push_back(Group{stack[open], i});
      }
    }
  }
  if (open > 0)
    return Fail(Segment[stack[open - 1]].kind == TK_OPEN ? Msg::CloseParenMismatch
                                                         : Msg::CloseBracketMismatch);

  // Without a neck, the first group must begin right after the name and end right before the last
  // token.
  if (SegmentLength > 3 && !HasNeck &&
      (TopGroups.empty() || TopGroups[0].open != 2 || TopGroups[0].close != SegmentLength - 1))
    return Fail(Msg::ItemOutsideParens);
  return true;
}

bool TCoding::CheckNeck() {
  bool endsWithNeck = Segment[SegmentLength].kind == TK_NECK;
  if (!Engine.BuiltinCompiling) {
    if (HasNeck && endsWithNeck) return Fail(Msg::OneNeckPerRule);
    if (IsQuery && endsWithNeck) return Fail(Msg::NeckInQuery);
  }
  // A head or fact must be closed by an end mark or a neck, and its name may be followed only by a
  // parenthesis or one of those two.
  if (!IsQuery && !HasNeck) {
    uint16_t last = Segment[SegmentLength].kind;
    uint16_t second = Segment[2].kind;
    if ((last != TK_END && last != TK_NECK) ||
        (second != TK_OPEN && second != TK_END && second != TK_NECK))
      return Fail(Msg::NotAValidRule);
  }
  return true;
}

bool TCoding::CheckArguments() {
  GroupArity.fill(0);
  if (TopGroups.empty()) return true;

  std::array<uint16_t, SegmentSlots> kinds;
  // Works on a copy, because finished groups are blanked out and Segment must stay intact.
  for (int i = 0; i <= SegmentLength; ++i) kinds[i] = Segment[i].kind;

  auto check = [&](const Group& g) {
    int arity = 0;
    if (g.close > g.open + 1) {
      arity = 1;
      for (int i = g.open + 1; i < g.close; ++i) {
        uint16_t k = kinds[i];
        if (k == TK_COMMA || k == TK_BAR) ++arity;
        if (!IsArgumentSeparator(k)) continue;
        uint16_t before = kinds[i - 1], after = kinds[i + 1];
        // Refuses f(,a), f(a,,b) and f(a,). Groups inside were blanked earlier, so a closing
        // bracket found after the separator is this group's own.
        if (IsOpening(before) || IsArgumentSeparator(before) || IsClosing(after) ||
            IsArgumentSeparator(after))
          return Fail(Msg::EmptyArgument);
      }
    }
    GroupArity[g.open] = static_cast<uint16_t>(arity);
    // In f(a,g(b,c)) the group of g gives 2 and is then blanked, so f counts one comma and gets 2
    // as well.
    std::fill(kinds.begin() + g.open, kinds.begin() + g.close + 1, TK_NONE);
    return true;
  };

  for (const Group& g : NestedGroups)
    if (!check(g)) return false;
  // Innermost first, so that a group never counts the commas of a group inside it.
  std::array<int, MaxGroups> order;
  // Nested groups were recorded as they closed and are already in order; top groups were recorded
  // as they opened and have to be sorted. TopGroups[0] opened first, so no other group encloses it
  // and it is checked last.
  int n = static_cast<int>(TopGroups.size());
  for (int i = 1; i < n; ++i) order[i - 1] = i;
  std::sort(order.begin(), order.begin() + (n - 1),
            [&](int a, int b) { return TopGroups[a].close < TopGroups[b].close; });
  for (int i = 0; i < n - 1; ++i)
    if (!check(TopGroups[order[i]])) return false;
  return check(TopGroups[0]);
}

}  // namespace quorvel
