/*
 * Sets up the engine, empties it between queries and ends a run on an error. Both AbandonRun and
 * ResetAfterQuery finish in ResetMachine, which only requests a stop while running_ is set, so
 * AbandonRun clears that flag first.
 */
#include "Engine.h"

#include <chrono>

#include "BuiltinCall.h"
#include "InlineArithmetic.h"

namespace quorvel {

TEngine::TEngine(Host& host)
    : TMachineStore(decltype(callSites_)::FullBytes),
      RandomGenerator(static_cast<uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count()) ^
                      std::random_device{}()),
      host_(host) {
  std::error_code ec;
  // The error_code form does not throw; on failure the path is empty and ResolvePath returns
  // relative names unchanged.
  CurrentDirectory = std::filesystem::current_path(ec);
  builtinRows_.assign(256, nullptr);
  for (int n = 1; n < 256; ++n) {
    builtinRows_[n] = CatalogueRow(n);
    inlineBuiltins_[n] = static_cast<uint8_t>(InlineBuiltinOf(builtinRows_[n]));
  }
  ResetMachine();
}

TEngine::~TEngine() = default;

void TEngine::MemoryFault(Msg message) { ReportRunError(1, message, ErrorExit::AtOnce); }

void TEngine::ReportRunError(int code, const std::string& message, ErrorExit exit) {
  Message = message;
  // Only the first error of a run reaches the host, though a later one still replaces Message.
  if (!stopped_) {
    stopped_ = true;
    host_.ShowRunError(code, Message);
  }
  if (exit == ErrorExit::AtOnce) P = QueryEnd + 2;
}

void TEngine::ResetMachine() {
  if (running_) {
    RequestStop();
    return;
  }
  FlushNumbering();
  ResetStores();
  E = B = HB = CP = 0;
  tidied_ = TidiedTrail{};
  CallArity = 0;
  SavedBindings.clear();
  QueryVarCount = 0;
  OutputTokenCount = 0;
  Visited.clear();
  BuiltinRedoList.clear();
  Mode = NoMode;
  QueryFrameLimit = 1;
  FrameLimitSet = Answered = FreshChoicePoint = Failed = SilentRun = stopRequest_ = false;
  QuoteTexts = true;
  stopped_ = false;
  P = 0;
  X.fill(Cell{});
  // Leaves the bank of a clause that was running without a frame.
  Vars = X.data();
  Message.clear();
}

void TEngine::AbandonRun() {
  running_ = false;
  BuiltinCompiling = ProbeCompiling = false;
  ClauseTextBuffer.clear();
  ReleaseLines();
  ResetAfterQuery();
}

void TEngine::ResetAfterQuery() {
  if (running_) return ResetMachine();
  // The query's code goes only while it is still the last in the store; anything added behind it
  // moves the top and keeps it.
  if (TemporaryQuery && GetCodeTop() == QueryEnd + 2) ClearCode(QueryStart - 2);
  TemporaryQuery = false;
  ResetMachine();
}

void TEngine::AddQueryVariable(int reg, const std::string& name, const std::string& printName) {
  // Slot 0 stays unused, so 255 variables fit; a 256th is ignored silently.
  if (reg < 1 || reg >= RegisterCount || QueryVarCount + 1 >= RegisterCount) return;
  QueryVarNames[reg] = name;
  ++QueryVarCount;
  QueryPrintNames[QueryVarCount] = printName;
  QueryVarRegisters[QueryVarCount] = reg;
}


}  // namespace quorvel
