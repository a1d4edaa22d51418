// Adding, removing, finding and counting clauses at run time; factstolist/2.
#include <climits>
#include <cmath>
#include <vector>

#include "BuiltinFamilies.h"

namespace quorvel {

namespace {

constexpr auto Succeed = BuiltinResult::Succeed;
constexpr auto Fail = BuiltinResult::Fail;

// The integral value of a NUM argument (clamped to int), or nothing.
std::optional<int> Integral(const BuiltinContext& call, int i) {
  std::optional<double> v = call.Number(i);
  if (!v || std::floor(*v) != *v) return std::nullopt;
  if (*v >= INT_MAX) return INT_MAX;
  if (*v <= INT_MIN) return INT_MIN;
  return static_cast<int>(*v);
}

// Name/Arity: a sequence of exactly an atom, the atom "/" and an integral number.
bool Indicator(const TEngine& engine, Cell c, std::string& name, int& arity) {
  if (c.tag != SEQ) return false;
  Cell part[3];
  for (int i = 0; i < 3; ++i) {
    Cell raw = engine.ReadHeap(c.value + i);
    if (raw.tag == END) return false;
    part[i] = engine.DerefCell(raw);
  }
  if (engine.ReadHeap(c.value + 3).tag != END) return false;
  if (part[0].tag != ATOM || part[1].tag != ATOM || engine.AtomName(part[1].value) != "/" || part[2].tag != NUM)
    return false;
  double v = engine.NumberValue(part[2].value);
  if (std::floor(v) != v) return false;
  name = engine.AtomName(part[0].value);
  arity = v < 0 || v > 255 ? -1 : static_cast<int>(v);  // no predicate has such an arity
  return true;
}

bool IndicatorArg(const BuiltinContext& call, int i, std::string& name, int& arity) {
  if (!Indicator(call.engine, call.Arg(i), name, arity)) return false;
  call.engine.NoteDynamic(name, arity);
  return true;
}

// The written text of one term, captured while BuiltinCompiling is set; `whole` is cleared
// when the writer could not write all of it (a cyclic term).
std::string TermText(TEngine& engine, Cell c, bool& whole) {
  engine.ClauseTextBuffer.clear();
  whole = engine.WriteCell(c) && whole;
  engine.FlushTokens();
  return engine.ClauseTextBuffer;
}

bool StartsWithQuoted(const std::string& text, std::string_view inner) {
  return text.size() >= inner.size() + 2 && text[0] == '\'' && text.compare(1, inner.size(), inner) == 0 &&
         text[inner.size() + 1] == '\'';
}

// Inside not(...) a quoted ; between commas reads as a disjunction again.
void UnquoteSemicolons(std::string& text) {
  for (size_t at = 0; (at = text.find("';',", at)) != std::string::npos;) {
    size_t comma = std::string::npos;
    if (at >= 1 && text[at - 1] == ',') comma = at - 1;
    else if (at >= 2 && text[at - 1] == ' ' && text[at - 2] == ',') comma = at - 2;
    if (comma == std::string::npos) {
      ++at;
      continue;
    }
    text[comma] = text[at] = text[at + 2] = text[at + 3] = ' ';
    at += 4;
  }
}

bool IsGoalKind(int32_t tag) {
  return tag == REF || tag == STR || tag == ATOM || tag == SEQ || tag == SSTR || tag == TUP;
}

// Compiles the head at argument `head` and the goals after it into a new last clause of the
// head's predicate. False when nothing was added (the built-in fails).
// A probe is compiled outside the predicate's chain (for retract and predicateNdx).
bool AddClause(BuiltinContext& call, int head, std::string& name, int& arity, int32_t* codeMark = nullptr,
               bool probe = false) {
  TEngine& engine = call.engine;
  if (codeMark) *codeMark = engine.GetCodeTop();
  Cell h = call.Arg(head);
  if (h.tag == STR) {
    Cell functor = engine.ReadHeap(h.value);
    name = engine.ReadTerm(functor.tag).name;
    arity = functor.value;
  } else if (h.tag == ATOM) {
    name = engine.AtomName(h.value);
    arity = 0;
  } else {
    return false;
  }
  for (int i = head + 1; i <= call.arity; ++i)
    if (!IsGoalKind(call.Arg(i).tag)) return false;
  engine.NoteDynamic(name, arity);

  engine.FlushTokens();  // output still pending belongs to the console, not to the clause
  bool quoteTexts = engine.QuoteTexts;
  engine.QuoteTexts = true;
  engine.BuiltinCompiling = true;
  std::vector<std::string> lines;
  bool whole = true;
  lines.push_back(TermText(engine, h, whole) + (head == call.arity ? " ." : " :-"));
  for (int i = head + 1; i < call.arity; ++i) {
    Cell goal = call.Arg(i);
    std::string text = TermText(engine, goal, whole) + " ,";
    if (text.size() > 6 && text[0] == 'n' && (text[1] == 'o' || text[1] == 'O') &&
        (text[2] == 't' || text[2] == 'T'))
      UnquoteSemicolons(text);
    if (StartsWithQuoted(text, "->")) {
      lines.back().back() = '-';
      lines.back() += '>';
    } else if (text.size() > 1 && (StartsWithQuoted(text, ";") || StartsWithQuoted(text, "|"))) {
      lines.back().back() = ';';
      continue;
    }
    if (goal.tag != SSTR) lines.push_back(text);
  }
  if (head < call.arity) lines.push_back(TermText(engine, call.Arg(call.arity), whole) + " .");
  engine.ClauseTextBuffer.clear();
  if (!whole) {  // its text would name another term: nothing is stored
    engine.BuiltinCompiling = false;
    engine.QuoteTexts = quoteTexts;
    if (!engine.StopRequested()) engine.ReportRunError(0, Msg::CyclicClause);
    return false;
  }

  int32_t before = 0;
  engine.FindPredicate(name, arity, &before);
  engine.ReleaseLines();
  for (std::string& line : lines) engine.QueueLine(std::move(line));
  engine.ProbeCompiling = probe;
  bool compiled = engine.CompileQueuedClause && engine.CompileQueuedClause();
  engine.ProbeCompiling = false;
  engine.ReleaseLines();
  engine.BuiltinCompiling = false;
  engine.QuoteTexts = quoteTexts;
  if (compiled && !engine.Stopped()) return true;

  // The front end has reported the error: the clause is not kept and the run ends.
  engine.DropProbe();
  int32_t after = 0;
  engine.FindPredicate(name, arity, &after);
  if (after > before) engine.RemoveClause(-1, name, arity);
  engine.StopRun();
  return false;
}

// The clause just added has been removed again: its code, the last in the store,
// is referred to by nothing and is given back.
void ReclaimNewest(TEngine& engine, int32_t codeMark) {
  if (codeMark < engine.GetCodeTop()) engine.TruncateCode(codeMark);
}

// The number `n` as a cell.
Cell NumberCell(TEngine& engine, int n) { return Cell{NUM, engine.InternNumber(std::to_string(n))}; }

}  // namespace

BuiltinResult BuiltinAsserti(BuiltinContext& call) {
  std::optional<int> k = Integral(call, 1);
  std::string name;
  int arity = 0;
  int32_t mark = 0, before = 0;
  if (!k || !AddClause(call, 2, name, arity, &mark)) return Fail;
  ScopedFlag lazy(call.engine.LazyNumbering);  // renumbered when the query ends
  call.engine.FindPredicate(name, arity, &before);
  if (call.engine.MoveLastTo(*k, name, arity) == 1) return Succeed;
  int32_t after = 0;
  call.engine.FindPredicate(name, arity, &after);
  if (after < before) ReclaimNewest(call.engine, mark);
  return Fail;
}

BuiltinResult BuiltinAsserta(BuiltinContext& call) {
  std::string name;
  int arity = 0;
  if (!AddClause(call, 1, name, arity)) return Fail;
  ScopedFlag lazy(call.engine.LazyNumbering);
  return Result(call.engine.MoveLastToFront(name, arity) == 1);
}

BuiltinResult BuiltinAssert(BuiltinContext& call) {
  std::string name;
  int arity = 0;
  if (!AddClause(call, 1, name, arity)) return Fail;
  return Result(call.engine.FindPredicate(name, arity) != 0);
}

BuiltinResult BuiltinRetract(BuiltinContext& call) {
  std::string name;
  int arity = 0;
  int32_t mark = 0;
  TEngine& engine = call.engine;
  int32_t first = 0, record = 0;
  {
    // the probe's code is read by the comparison only, and given back before anything runs
    engine.BeginScratchCode();
    struct Scratch {
      TEngine& engine;
      ~Scratch() { engine.EndScratchCode(); }
    } scratch{engine};
    if (!AddClause(call, 1, name, arity, &mark, true)) return Fail;
    record = engine.ProbeMatchRecord(name, arity, first);
    engine.DropProbe();
    ReclaimNewest(engine, mark);
  }
  ScopedFlag lazy(engine.LazyNumbering);
  return Result(record && engine.RemoveRecord(first, record));
}

BuiltinResult BuiltinRetractall(BuiltinContext& call) {
  std::string name;
  int arity = 0;
  if (!IndicatorArg(call, 1, name, arity)) return Fail;
  call.engine.RemovePredicate(name, arity);
  return Succeed;
}

BuiltinResult BuiltinRetracta(BuiltinContext& call) {
  std::string name;
  int arity = 0;
  ScopedFlag lazy(call.engine.LazyNumbering);
  return Result(IndicatorArg(call, 1, name, arity) && call.engine.RemoveClause(1, name, arity));
}

BuiltinResult BuiltinRetractz(BuiltinContext& call) {
  std::string name;
  int arity = 0;
  return Result(IndicatorArg(call, 1, name, arity) && call.engine.RemoveClause(-1, name, arity));
}

BuiltinResult BuiltinRetracti(BuiltinContext& call) {
  std::optional<int> k = Integral(call, 1);
  std::string name;
  int arity = 0;
  if (!k || !IndicatorArg(call, 2, name, arity)) return Fail;
  ScopedFlag lazy(call.engine.LazyNumbering);
  return Result(call.engine.RemoveClause(*k, name, arity));
}

BuiltinResult BuiltinAbolish(BuiltinContext& call) { return BuiltinRetractall(call); }

BuiltinResult BuiltinPredicateNdx(BuiltinContext& call) {
  if (call.arity < 2) return Fail;
  Cell index = call.Arg(1);
  if (index.tag != REF && index.tag != NUM) return Fail;
  std::string name;
  int arity = 0;
  int32_t mark = 0;
  if (!AddClause(call, 2, name, arity, &mark, true)) return Fail;
  int position = call.engine.MatchProbe(name, arity);
  call.engine.DropProbe();
  ReclaimNewest(call.engine, mark);
  if (!position) return Fail;
  if (index.tag == NUM) return Result(call.engine.NumberValue(index.value) == position);
  return Result(call.Unify(NumberCell(call.engine, position), index));
}

BuiltinResult BuiltinPredicateNAC(BuiltinContext& call) {
  std::optional<std::string> name = call.Atom(1);
  if (!name || !call.Number(2)) return Fail;
  int32_t count = 0;
  // a name known only as a functor (never defined, or its last clause retracted) has no clauses
  if (std::optional<int64_t> arity = call.Integer(2, 0, 255)) call.engine.FindPredicate(*name, int(*arity), &count);
  return Result(call.Unify(NumberCell(call.engine, count), call.Arg(3)));
}

BuiltinResult BuiltinFactstolist(BuiltinContext& call) {
  TEngine& engine = call.engine;
  std::string name;
  int arity = 0;
  if (!IndicatorArg(call, 1, name, arity) || !call.Variable(2)) return Fail;

  if (!engine.StartFactCollection(name, arity, call.at, call.Arg(2)))
    return Result(call.Unify(Cell{NIL, engine.H + 1}, call.Arg(2)));
  return BuiltinResult::OwnExit;
}

}  // namespace quorvel
