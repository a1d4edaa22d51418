// The clause compiler: control constructs, groups of goals, and single goals.
#include <cstdlib>

#include "Coding.h"
#include "builtins/Catalogue.h"

namespace quorvel {

namespace {
// Only the last two letters may be in either case: "nOT" matches, "Not" does not.
bool IsNotWord(const Token& t) {
  const std::string& s = t.text;
  return t.kind == TK_ATOM && s.size() == 3 && s[0] == 'n' && (s[1] == 'o' || s[1] == 'O') &&
         (s[2] == 't' || s[2] == 'T');
}

// True when the "(" at `open` is closed exactly at `close`.
bool Encloses(const std::vector<Token>& t, int open, int close) {
  // Only parentheses are counted, not square brackets. For "(a),(b)" with open 1 and close 7 the
  // depth is back to 0 at position 3, so the result is false although both ends are parentheses.
  int depth = 0;
  for (int i = open; i <= close; ++i) {
    if (t[i].kind == TK_OPEN) ++depth;
    if (t[i].kind == TK_CLOSE && --depth == 0) return i == close;
  }
  return false;
}

const Token Comma{TK_COMMA, ","};

// Standard precedence in a group (a, b -> c ; d -> e ; f): the goals of a condition, and the
// branches after the first ";" when an if-then follows there, become groups of their own.
void StandardPrecedence(std::vector<Token>& t, int& n) {
  auto first = [&](auto wanted, int from, int to) {
    int depth = 0;
    for (int i = from; i < to; ++i) {
      const uint16_t k = t[i].kind;
      if (k == TK_OPEN || k == TK_OPEN_LIST) ++depth;
      else if (k == TK_CLOSE || k == TK_CLOSE_LIST) --depth;
      else if (depth == 0 && wanted(k)) return i;
    }
    return to;
  };
  auto wrap = [&](int from, int to) {  // tokens from..to-1
    t.insert(t.begin() + to, Token{TK_CLOSE, ")"});
    t.insert(t.begin() + from, Token{TK_OPEN, "("});
    n += 2;
  };
  auto isOr = [](uint16_t k) { return k == TK_SEMICOLON || k == TK_BAR; };
  auto isArrow = [](uint16_t k) { return k == TK_ARROW; };
  const int orAt = first(isOr, 1, n);
  if (orAt < n && first(isArrow, orAt + 1, n) < n) wrap(orAt + 1, n);
  const int arrowAt = first(isArrow, 1, first(isOr, 1, n));
  if (arrowAt < n && first([](uint16_t k) { return k == TK_COMMA; }, 1, arrowAt) < arrowAt) wrap(1, arrowAt);
}

// The end of a goal's tokens 1..m before its separator at m: the one-token name of the goal at 1
// when the goal is name(...) with nothing after its group.
bool IsCallOfOne(const std::vector<Token>& part, int m) {
  return m >= 5 && part[2].kind == TK_OPEN && part[m - 1].kind == TK_CLOSE && Encloses(part, 2, m - 1);
}
}  // namespace

// A body goal read with standard Prolog's meaning where the dialect gives another: a variable
// is called, call/1 and not/1 take control constructs whole, \= and == compare without binding.
void TCoding::StandardGoal(std::vector<Token>& part, int& m) {
  if (!(IsQuery || HasNeck)) return;
  const Token open{TK_OPEN, "("}, close{TK_CLOSE, ")"};
  if (m == 2 && part[1].kind == TK_VARIABLE) {  // G
    part = {Token{}, Token{TK_ATOM, "$call"}, open, part[1], close, part[2]};
    m = 5;
    return;
  }
  if (IsCallOfOne(part, m) && part[1].kind == TK_ATOM) {
    const std::string& name = part[1].text;
    if (name == "call" && GroupArityOf(part, m) == 1) part[1].text = "$call";
    else if (name == "retract" && GroupArityOf(part, m) == 1) part[1].text = "$retract";
    else if (name == "retractall" && GroupArityOf(part, m) == 1) part[1].text = "$retractall";
    else if (IsNotWord(part[1])) part[1] = Token{TK_ATOM, "\\+"};
    return;
  }
  // X \= Y: not X = Y, which keeps no binding; X == Y and X \== Y compare terms
  int depth = 0;
  for (int i = 1; i < m; ++i) {
    const uint16_t k = part[i].kind;
    if (k == TK_OPEN || k == TK_OPEN_LIST) ++depth;
    if (k == TK_CLOSE || k == TK_CLOSE_LIST) --depth;
    if (depth != 0 || k != TK_ATOM || i == 1) continue;
    if (part[i].text == "\\=") {
      part[i].text = "=";
      part.insert(part.begin() + 1, Token{TK_ATOM, "\\+"});
      ++m;
    } else if (part[i].text == "==" || part[i].text == "\\==") {  // as $same(X, Y)
      std::vector<Token> goal{Token{}, Token{TK_ATOM, part[i].text == "==" ? "$same" : "$not_same"}, open};
      goal.insert(goal.end(), part.begin() + 1, part.begin() + i);
      goal.push_back(Comma);
      goal.insert(goal.end(), part.begin() + i + 1, part.begin() + m);
      goal.push_back(close);
      goal.push_back(part[m]);
      part = std::move(goal);
      m = static_cast<int>(part.size()) - 1;
    } else {
      continue;
    }
    return;
  }
}

// The number of arguments of the group of tokens 2..m-1.
int TCoding::GroupArityOf(const std::vector<Token>& part, int m) {
  int depth = 0, arity = 1;
  for (int i = 3; i < m - 1; ++i) {
    const uint16_t k = part[i].kind;
    if (k == TK_OPEN || k == TK_OPEN_LIST) ++depth;
    if (k == TK_CLOSE || k == TK_CLOSE_LIST) --depth;
    if (depth == 0 && k == TK_COMMA) ++arity;
  }
  return arity;
}

int32_t TCoding::Emit(uint16_t op, int32_t a, uint16_t b) { return Engine.EmitInstruction(MakeInstruction(op, a, b)); }

void TCoding::Patch(int32_t address, uint16_t op, int32_t a, uint16_t b) {
  Engine.StoreInstruction(address, {op, b, a});
}

// Variables that got their register after `count` are not yet bound on the next
// branch: they keep their register and are bound there at their first use.
void TCoding::ForgetVariablesAbove(int count) {
  // The loop runs over registers, while KnownFlag is indexed by variable number, hence the step
  // through RegisterVars.
  for (int r = count + 1; r <= VarCount; ++r) KnownFlag[RegisterVars[r]] = false;
}

// Branch `branch` (2 and on) of a disjunction, or the else part of an if-then-else, begins:
// the branch before it ends in a jump patched by EndBranches, and the choice chain grows.
bool TCoding::StartBranch(bool ifThen, int branch, int32_t opening, int32_t& lastTrust, int32_t& elseJump,
                          std::vector<int32_t>& jumps, int limitCode) {
  if (ifThen) {
    // There can be only one else part, so a second ";" after an arrow is an error.
    if (branch > 2) return Fail(Msg::ArrowSyntax);
    elseJump = Emit(OP_jump, 0);
    // A failing condition must land just behind the jump that ends the then part, which is where
    // the else code starts.
    Patch(opening, OP_mark_ite, elseJump + 1);
    return true;
  }
  // With three branches, the opening becomes a try pointing at the first trust. When the third
  // branch starts, that trust is rewritten as a retry pointing at the second one, so only the last
  // branch keeps a trust.
  jumps.push_back(Emit(OP_jump, 0));
  // CheckLimit takes its counter by reference, so the size goes into a local first. The 255th jump
  // is refused.
  int pending = static_cast<int>(jumps.size());
  if (!CheckLimit(0, pending, limitCode, 255)) return false;
  int32_t trust = Emit(OP_trust);
  if (branch == 2) Patch(opening, OP_try, trust);
  else Patch(lastTrust, OP_retry, trust);
  lastTrust = trust;
  return true;
}

// The group's end is the next instruction: every branch jumps there, and without an else
// part the condition's failure does too.
void TCoding::EndBranches(bool ifThen, bool elseSeen, int32_t opening, int32_t elseJump,
                          const std::vector<int32_t>& jumps) {
  int32_t q = Engine.GetCodeTop();
  if (ifThen) {
    // With an else part the opening already got its target in StartBranch, so only the jump over
    // the else code is still open.
    if (elseSeen) Patch(elseJump, OP_jump, q + 1);
    else Patch(opening, OP_mark_ite, q + 1);
  } else {
    for (int32_t j : jumps) Patch(j, OP_jump, q + 1);
  }
}

bool TCoding::ControlStep(uint16_t separator) {
  int32_t placeholder = HasNeck ? NeckCell : GuardCell;
  switch (separator) {
    case TK_NECK:
      NeckCell = Engine.GetCodeTop() + 1;
      Emit(OP_jump, NeckCell + 1);
      SavedVars = VarCount;
      return true;
    case TK_ARROW:
      if (OrCount > 0) return Fail(Msg::OutmostArrow);
      IfThenSeen = true;
      Emit(OP_unmark);
      return true;
    case TK_SEMICOLON: {
      ++OrCount;
      if (!StartBranch(IfThenSeen, OrCount + 1, placeholder, BranchCell, ElseJump, PendingJumps, 4)) return false;
      if (IfThenSeen) ElseSeen = true;
      else if (SavedVars == 0) ForgetVariablesAbove(0);
      return true;
    }
    case TK_END:
      if (IfThenSeen && !ElseSeen && StandardMode) {  // C -> T fails when C fails
        ElseJump = Emit(OP_jump, 0);
        Patch(placeholder, OP_mark_ite, ElseJump + 1);
        Emit(OP_call_builtin, BuiltinNumber::Fail, 0);
        ElseSeen = true;
      }
      EndBranches(IfThenSeen, ElseSeen, placeholder, ElseJump, PendingJumps);
      return true;
    default:
      return true;
  }
}

bool TCoding::CompileSegment(bool negate, const std::vector<Token>& tokens, int count) {
  std::vector<Token> t(tokens.begin(), tokens.begin() + count + 1);
  int n = count;
  if (count >= 1) ErrorPlace = t[1];
  if (t[n].kind == TK_ARROW || t[n].kind == TK_SEMICOLON) t[n] = Comma;
  while (n >= 3 && t[1].kind == TK_OPEN && t[n - 1].kind == TK_CLOSE && Encloses(t, 1, n - 1)) {
    t.erase(t.begin() + n - 1);
    t.erase(t.begin() + 1);
    n -= 2;
  }
  if (StandardMode) StandardPrecedence(t, n);

  std::vector<int> separators;
  bool ifThen = false;
  int paren = 0, bracket = 0;
  for (int i = 1; i <= n; ++i) {
    uint16_t kind = t[i].kind;
    if (kind == TK_OPEN) ++paren;
    if (kind == TK_CLOSE && --paren < 0) return Fail(Msg::OpenParenMismatch);
    if (kind == TK_OPEN_LIST) ++bracket;
    if (kind == TK_CLOSE_LIST && --bracket < 0) return Fail(Msg::OpenBracketMismatch);
    if (paren != 0 || bracket != 0 || !(IsSeparator(kind) || kind == TK_BAR)) continue;
    if (kind == TK_ARROW) {
      if (!separators.empty()) return Fail(Msg::ArrowNotFirst);
      ifThen = true;
    }
    separators.push_back(i);
    if (separators.size() > 124) return Fail(Msg::TooManyClauses);
  }
  if (negate && separators.size() > 1) {
    for (size_t k = 0; k + 1 < separators.size(); ++k) {
      Token& s = t[separators[k]];
      if (s.kind == TK_SEMICOLON || s.kind == TK_BAR) s = Comma;
      else if (s.kind == TK_COMMA) s = Token{TK_SEMICOLON, ";"};
    }
  }
  int branches = 1;
  for (int s : separators)
    if (t[s].kind == TK_SEMICOLON || t[s].kind == TK_BAR) ++branches;

  int32_t opening = 0;
  if (ifThen) opening = Emit(OP_mark_ite, 0);
  else if (branches > 1) opening = Emit(OP_try, 0);

  std::vector<int32_t> jumps;
  int32_t lastTrust = 0, elseJump = 0;
  bool elsePart = false, semicolonSeen = false;
  int restoreCount = VarCount, branch = 1;
  int start = 1;
  for (int end : separators) {
    uint16_t before = start > 1 ? t[start - 1].kind : uint16_t{TK_NONE};
    bool newBranch = before == TK_SEMICOLON || before == TK_BAR;
    if (!semicolonSeen && !ifThen && !newBranch) restoreCount = VarCount;
    if (newBranch) {
      semicolonSeen = true;
      ++branch;
      if (!ifThen) ForgetVariablesAbove(restoreCount);
      if (!StartBranch(ifThen, branch, opening, lastTrust, elseJump, jumps, 1)) return false;
      elsePart = ifThen;
    }

    std::vector<Token> part{Token{}};
    part.insert(part.end(), t.begin() + start, t.begin() + end + 1);
    int m = end - start + 1;
    if (!CheckLimit(0, m, 7, MaxSegment)) return false;
    bool partNegate = negate;
    if (StandardMode) StandardGoal(part, m);
    if (m >= 4 && IsNotWord(part[1]) && part[2].kind == TK_OPEN && part[m - 1].kind == TK_CLOSE) {
      partNegate = !partNegate;
      part.erase(part.begin() + 1);
      --m;
    }
    // \+ G fails when G has a solution, G taken whole (inside a negated group, twice negated)
    std::vector<int32_t> negations;
    while (m >= 3 && part[1].kind == TK_ATOM && part[1].text == "\\+") {
      part.erase(part.begin() + 1);
      --m;
      negations.push_back(Emit(OP_mark_or, 0));
      if (partNegate) negations.push_back(Emit(OP_mark_or, 0));
      partNegate = false;
    }
    if (m >= 3 && part[1].kind == TK_OPEN && part[m - 1].kind == TK_CLOSE && Encloses(part, 1, m - 1)) {
      if (!CompileSegment(partNegate, part, m)) return false;
    } else {
      if (part[m].kind == TK_ARROW || part[m].kind == TK_SEMICOLON) part[m] = Comma;
      for (int i = 1; i <= m; ++i) Segment[i] = part[i];
      SegmentLength = m;
      NegationPending = partNegate;
      if (!CompileGoal()) return false;
    }
    for (auto mark = negations.rbegin(); mark != negations.rend(); ++mark)
      Patch(*mark, OP_mark_or, Emit(OP_unmark_fail) + 1);
    if (ifThen && t[end].kind == TK_ARROW) Emit(OP_unmark);
    start = end + 1;
  }

  if (ifThen && !elsePart && StandardMode) {  // (C -> T) fails when C fails
    elseJump = Emit(OP_jump, 0);
    Patch(opening, OP_mark_ite, elseJump + 1);
    Emit(OP_call_builtin, BuiltinNumber::Fail, 0);
    elsePart = true;
  }
  if (branches > 1 || ifThen) {
    EndBranches(ifThen, elsePart, opening, elseJump, jumps);
    // a variable first met in some branch is the same variable after the group
    if (!ifThen)
      for (int r = restoreCount + 1; r <= VarCount; ++r) KnownFlag[RegisterVars[r]] = true;
  }
  return true;
}

bool TCoding::CompileGoal() {
  const Token& first = Segment[1];
  if (first.kind == TK_NECK || first.kind == TK_QUERY) {
    // after a clause head this would run the head's code as a query, on registers nothing set
    if (!IsQuery && !FirstSegment) return Fail(Msg::NotAValidRule);
    IsQuery = true;
    Engine.SilentRun = first.kind == TK_NECK;
    return true;
  }
  if (FirstSegment && !IsQuery) Engine.CompilingClause = true;
  ErrorPlace = first;
  if (!StructureCheck() || !CheckArguments()) return false;
  HeadWithoutArguments = SegmentLength == 2 && Segment[1].kind == TK_ATOM && Segment[2].kind == TK_NECK;
  bool isHead = !IsQuery && !HasNeck;
  if (!isHead) {
    // a goal is one term: what follows it before the separator lost an operator or comma
    int end = 1;
    int open = Segment[2].kind == TK_OPEN ? 2 : Segment[2].kind == TK_SPACE && Segment[3].kind == TK_OPEN ? 3 : 0;
    if (open && !TopGroups.empty() && TopGroups[0].open == open) end = TopGroups[0].close;
    for (int i = end + 1; i < SegmentLength; ++i)
      if (Segment[i].kind != TK_SPACE && Segment[i].kind != TK_NONE) {
        ErrorPlace = Segment[i];
        ErrorText = MessageText(Msg::OperatorExpected, Segment[i].column);
        ReportError();
        return false;
      }
  }
  // in a body "foo (X)" passes the checks; it is the goal foo(X)
  if (!isHead && Segment[2].kind == TK_SPACE && Segment[3].kind == TK_OPEN) {
    for (int i = 2; i < SegmentLength; ++i) Segment[i] = Segment[i + 1];
    --SegmentLength;
    GroupArity[2] = GroupArity[3];
  }
  for (int v = VarCount + 1; v <= MaxVariables; ++v) {
    VarRegister[v] = 0;
    KnownFlag[v] = false;
  }
  GoalKnown = false;

  // The goal's own name and arity.
  int arity = SegmentLength > 2 && Segment[2].kind == TK_OPEN ? GroupArity[2] : 0;
  int32_t symbol = 0;
  bool isCut = SegmentLength == 2 && first.kind == TK_ATOM && first.text == "!";
  if (first.kind == TK_ATOM && !isCut) {
    if (Listener) Listener->Goal(*this, arity, isHead);
    if (isHead) {
      if (Engine.LookupBuiltin(first.text, arity)) return false;  // a built-in cannot be redefined
      if (!Engine.LibraryCompiling) Engine.DropLibraryPredicate(first.text, arity);  // the program's own wins
      int32_t record = 0;
      symbol = Engine.RegisterClause(first.text, arity, &record);
      NewClauseRecord = record;
    } else {
      symbol = Engine.RegisterSymbol(first.text, arity);
      if (symbol) GoalKnown = true;
    }
  }

  // Variables by name, in the order they are written.
  for (int i = 1; i <= SegmentLength; ++i) {
    if (Segment[i].kind != TK_VARIABLE) continue;
    bool found = false;
    for (int v = 1; v <= DistinctCount && !found; ++v) found = DistinctVars[v].text == Segment[i].text;
    if (!found) {
      if (DistinctCount >= MaxVariables) return RangeError(5);
      DistinctVars[++DistinctCount] = Segment[i];
    }
  }

  std::vector<TermNode> arguments;
  if (!ParseGoalArguments(arguments)) return false;

  int32_t markOr = 0;
  if (NegationPending) markOr = Emit(OP_mark_or, 0);

  if (isCut) {
    Emit(AfterNeck ? OP_cut : OP_cut_local);
  } else if (!isHead) {
    if (!EmitGoalCode(arguments)) return false;
    if (GoalKnown && first.kind == TK_ATOM) {
      if (int builtin = Engine.LookupBuiltin(first.text, arity))
        Emit(OP_call_builtin, builtin, static_cast<uint16_t>(arity));
      else
        Emit(OP_call, symbol, static_cast<uint16_t>(arity));
    }
  } else if (!EmitHeadCode(arguments)) {
    return false;
  }

  if (FirstSegment) {
    ClauseSymbol = symbol;
    FirstSegment = false;
  }
  if (NegationPending) {
    NegationPending = false;
    int32_t unmark = Emit(OP_unmark_fail);
    Patch(markOr, OP_mark_or, unmark + 1);
  }
  AfterNeck = false;
  if (Segment[SegmentLength].kind == TK_NECK) HasNeck = AfterNeck = true;
  DistinctCount = VarCount;
  return CheckLimit(0, TempCounter, 2, 255) && CheckLimit(0, ArgCounter, 3, 255);
}

}  // namespace quorvel
