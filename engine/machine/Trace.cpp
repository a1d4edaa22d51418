// The execution trace: clause start, success and failure lines and built-in lines.
#include <algorithm>

#include "Engine.h"

namespace quorvel {

namespace {

// Builds the one text that TraceClauseStart writes and that the success and drop paths hand to the
// host, so all three agree for a given record.
std::string StartLine(const Term& t) {
  return MessageText(Msg::TraceStart, {std::to_string(t.clause), t.name, std::to_string(t.arity)});
}

}  // namespace

// Walks back from the address to the nearest allocate, then searches the symbol records for the
// clause entered there. Returns 0 when either step finds nothing, and the callers then trace
// nothing.
int32_t TEngine::FindClauseRecord(int32_t address) const {
  int32_t at = std::min(address, GetCodeTop());
  while (at >= 1 && ReadInstruction(at).op != OP_allocate) --at;
  if (at < 1) return 0;
  for (int32_t r = FirstSymbol; r <= SymbolTop(); ++r) {
    const Term& t = ReadTerm(r);
    // Skipped before the entry is worked out, which needs a positive code address: a chained
    // clause with code 40 is entered at 41, a lone one at 40.
    if (t.code <= 0) continue;
    // a lone clause is entered at its allocate, a chained one at its choice cell
    int32_t entry = t.clause >= 2 || t.next > 0 ? t.code + 1 : t.code;
    // a first clause whose code was removed enters the second clause's code through a jump
    if (ReadInstruction(entry).op == OP_jump) entry = ReadInstruction(entry).a;
    if (entry == at) return r;
  }
  return 0;
}

void TEngine::TraceClauseStart() {
  int32_t r = FindClauseRecord(P);
  if (!r) return;
  const Term& t = ReadTerm(r);
  FlushTokens();
  WriteText(1, std::string());
  WriteText(1, StartLine(t));
  TraceArguments(t.arity);
}

void TEngine::TraceClauseSuccess() {
  int32_t r = FindClauseRecord(P);
  if (!r) return;
  const Term& t = ReadTerm(r);
  FlushTokens();
  // The host gets the start line again, and FTraceCount is read for the message only after this
  // call.
  host_.MarkTraceSuccess(StartLine(t));
  WriteText(1, std::string());
  WriteText(1, MessageText(Msg::TraceSuccess, {std::to_string(host_.FTraceCount), std::to_string(t.clause), t.name,
                                               std::to_string(t.arity)}));
}

void TEngine::TraceClauseFailure() {
  int32_t r = FindClauseRecord(P);
  if (!r) return;
  const Term& t = ReadTerm(r);
  FlushTokens();
  WriteText(1, std::string());
  WriteText(1, MessageText(Msg::TraceFailure, {std::to_string(t.clause), t.name, std::to_string(t.arity)}));
}

// Writes no line of its own; the host is given the clause's start line.
void TEngine::DropFailedClause() {
  int32_t r = FindClauseRecord(P);
  if (!r) return;
  FlushTokens();
  host_.DropFailedTrace(StartLine(ReadTerm(r)));
}

void TEngine::TraceBuiltin(int number, int arity) {
  const BuiltinRow* row = BuiltinRowFor(number);
  if (!row) return;
  // With traceCallArity unset and minArity 2, a call of arity 3 shows 2 and lists only A[1] and
  // A[2].
  int shown = row->traceCallArity ? arity : row->minArity;
  FlushTokens();
  WriteText(1, std::string());
  WriteText(1, MessageText(Msg::TraceBuiltin, {std::string(row->name), std::to_string(shown)}));
  TraceArguments(shown);
}

void TEngine::TraceArguments(int count) {
  // Registers count from 1, so at most RegisterCount - 1 arguments are listed, whatever the arity.
  for (int i = 1; i <= count && i < RegisterCount; ++i) {
    PutText(MessageText(Msg::TraceArgument, i));
    if (A[i].tag == REF) WriteAt(A[i].value);
    else WriteCell(A[i]);
    PutToken(OutputToken{OutputToken::LineEnd, 0, {}}, 0, true);
  }
}

}  // namespace quorvel
