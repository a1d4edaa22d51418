// The execution trace: clause start, success and failure lines and built-in lines.
#include <algorithm>

#include "Engine.h"

namespace quorvel {

namespace {

std::string StartLine(const Term& t) {
  return MessageText(Msg::TraceStart, {std::to_string(t.clause), t.name, std::to_string(t.arity)});
}

// The clause whose code runs at P, with pending output flushed before its trace line; null when none.
const Term* TracedTerm(TEngine& engine) {
  int32_t r = engine.TracedClause();
  if (!r) return nullptr;
  const Term* t = &engine.ReadTerm(r);
  engine.FlushTokens();
  return t;
}

// A trace line stands after an empty one.
void WriteTraceLine(TEngine& engine, const std::string& line) {
  engine.WriteText(1, std::string());
  engine.WriteText(1, line);
}

}  // namespace

int32_t TEngine::TracedClause() {
  FlushNumbering();
  return FindClauseRecord(P);
}

int32_t TEngine::FindClauseRecord(int32_t address) const {
  int32_t at = std::min(address, GetCodeTop());
  while (at >= 1 && ReadInstruction(at).op != OP_allocate) --at;
  if (at < 1) return 0;
  for (int32_t r = FirstSymbol; r <= SymbolTop(); ++r) {
    const Term& t = ReadTerm(r);
    if (t.code <= 0) continue;
    // a lone clause is entered at its allocate, a chained one at its choice cell
    int32_t entry = t.clause >= 2 || t.next > 0 ? t.code + 1 : t.code;
    // a first clause whose code was removed enters the second clause's code through a jump
    entry = SkipJumps(entry, 1);
    if (entry == at) return r;
  }
  return 0;
}

void TEngine::TraceClauseStart() {
  const Term* t = TracedTerm(*this);
  if (!t) return;
  WriteTraceLine(*this, StartLine(*t));
  TraceArguments(t->arity);
}

void TEngine::TraceClauseSuccess() {
  const Term* t = TracedTerm(*this);
  if (!t) return;
  host_.MarkTraceSuccess(StartLine(*t));
  WriteTraceLine(*this, MessageText(Msg::TraceSuccess, {std::to_string(host_.FTraceCount), std::to_string(t->clause),
                                                        t->name, std::to_string(t->arity)}));
}

void TEngine::TraceClauseFailure() {
  const Term* t = TracedTerm(*this);
  if (!t) return;
  WriteTraceLine(*this, MessageText(Msg::TraceFailure, {std::to_string(t->clause), t->name, std::to_string(t->arity)}));
}

void TEngine::DropFailedClause() {
  const Term* t = TracedTerm(*this);
  if (t) host_.DropFailedTrace(StartLine(*t));
}

void TEngine::TraceBuiltin(int number, int arity) {
  const BuiltinRow* row = BuiltinRowFor(number);
  if (!row) return;
  int shown = row->traceCallArity ? arity : row->minArity;
  FlushTokens();
  WriteTraceLine(*this, MessageText(Msg::TraceBuiltin, {std::string(row->name), std::to_string(shown)}));
  TraceArguments(shown);
}

void TEngine::TraceArguments(int count) {
  for (int i = 1; i <= count && i < RegisterCount; ++i) {
    PutText(MessageText(Msg::TraceArgument, i));
    if (A[i].tag == REF) WriteAt(A[i].value);
    else WriteCell(A[i]);
    PutToken(OutputToken{OutputToken::LineEnd, 0, {}}, 0, true);
  }
}

}  // namespace quorvel
