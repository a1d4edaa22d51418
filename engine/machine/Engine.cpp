#include "Engine.h"

#include "../builtins/BuiltinFamilies.h"

namespace quorvel {

TEngine::TEngine(Host& host) : host_(host) {
  builtinRows_.assign(256, nullptr);
  for (int n = 1; n < 256; ++n) builtinRows_[n] = CatalogueRow(n);
  ResetMachine();
}

TEngine::~TEngine() = default;

void TEngine::MemoryFault(Msg message) {
  Message = MessageText(message);
  ReportRunError(1);
  P = QueryEnd + 2;
}

void TEngine::ReportRunError(int code) {
  if (Stopped) return;
  Stopped = true;
  host_.ShowRunError(code, Message);
}

void TEngine::ResetMachine() {
  if (running_) {
    StopRequest = true;
    P = 0;
    return;
  }
  ResetStores();
  E = B = HB = CP = 0;
  CallArity = 0;
  SavedBindings.clear();
  QueryVarCount = 0;
  OutputTokenCount = 0;
  Visited.clear();
  BuiltinRedoList.clear();
  Mode = 0;
  QueryFrameLimit = 1;
  FrameLimitSet = Answered = FreshChoicePoint = Failed = SilentRun = StopRequest = false;
  QuoteTexts = true;
  Stopped = false;
  P = 0;
  X.fill(Cell{});
  Message.clear();
}

void TEngine::ResetAfterQuery() {
  if (running_) return ResetMachine();
  if (TemporaryQuery && GetCodeTop() == QueryEnd + 2) ClearCode(QueryStart - 2);
  TemporaryQuery = false;
  ResetMachine();
}

void TEngine::AddQueryVariable(int reg, const std::string& name, const std::string& printName) {
  if (reg < 1 || reg >= RegisterCount || QueryVarCount + 1 >= RegisterCount) return;
  QueryVarNames[reg] = name;
  ++QueryVarCount;
  QueryPrintNames[QueryVarCount] = printName;
  QueryVarRegisters[QueryVarCount] = reg;
}


}  // namespace quorvel
