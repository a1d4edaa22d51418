// The built-in executor: the frame, the redo protocol, the argument snapshot and the common exit.
#include <algorithm>

#include "BuiltinFamilies.h"

namespace quorvel {

int TEngine::LookupBuiltin(const std::string& name, int arity) {
  if (const BuiltinRow* row = LookupCatalogue(name, arity)) return row->number;
  for (const BuiltinRow* row : extraRows_)
    if (MatchRow(name, arity, row, 1)) return row->number;
  return 0;
}

void TEngine::RegisterBuiltin(const BuiltinRow& row) {
  extraRows_.push_back(&row);
  if (row.number > 0 && row.number < static_cast<int>(builtinRows_.size())) builtinRows_[row.number] = &row;
}

namespace {
// call/1, revar/1 and factstolist/2 push no frame and may leave by their own way.
bool OwnExit(int number) { return number == 13 || number == 99 || number == 122; }
bool HasRedo(int number) { return number == 10 || number == 11 || number == 109; }
// Tests, comparisons, is/2 and the unification family touch no frame: they run
// without pushing one (outside the trace, where nothing would show the difference).
bool Frameless(int number) { return (number >= 1 && number <= 8) || (number >= 100 && number <= 108); }
}  // namespace

void TEngine::ExecuteBuiltin(int number, int arity) {
  if (BuiltinCompiling) {
    ++P;
    return;
  }
  const BuiltinRow* row = BuiltinRowFor(number);
  CallArity = arity;
  if (E > 0 && Frameless(number) && !Tracing()) return ExecuteFrameless(row, number, arity);
  if (builtinDepth_ == builtinContexts_.size())
    builtinContexts_.push_back(std::make_unique<BuiltinContext>(BuiltinContext{*this}));
  struct Level {
    size_t& depth;
    ~Level() { --depth; }
  } level{++builtinDepth_};
  BuiltinContext& call = *builtinContexts_[builtinDepth_ - 1];
  call.number = number;
  call.arity = arity;
  call.at = P;
  call.reentry = false;
  if (!OwnExit(number)) Allocate(true, N, 2);
  if (HasRedo(number)) {
    auto pending = std::find(BuiltinRedoList.begin(), BuiltinRedoList.end(), call.at);
    // only the newest choice point, if it is this call site's own, makes this a re-entry:
    // a cut may have removed the one an earlier run left
    bool own = B > 0 && ReadFrame(B + ReadFrame(B).tag + 4).tag == call.at;
    if (pending != BuiltinRedoList.end() && !own) BuiltinRedoList.erase(pending), pending = BuiltinRedoList.end();
    if (pending == BuiltinRedoList.end()) {
      Try(call.at, false);
      BuiltinRedoList.push_back(call.at);
    } else {
      Trust(false);
      BuiltinRedoList.erase(pending);
      call.reentry = true;
    }
  }
  for (int i = 1; i <= arity; ++i) call.args[i] = A[i].tag == REF ? ReadHeap(Deref(A[i].value)) : A[i];

  BuiltinResult result = row && row->executor ? row->executor(call) : BuiltinResult::Fail;
  if (result == BuiltinResult::OwnExit) return;

  if (Tracing()) TraceBuiltin(number, arity);
  if (!OwnExit(number)) Deallocate(2);
  P = call.at;
  for (int i = 1; i <= arity; ++i) A[i] = call.args[i];
  if (result == BuiltinResult::Fail) Fail();
  else ++P;
}

void TEngine::ExecuteFrameless(const BuiltinRow* row, int number, int arity) {
  // what the frame's Allocate would have done to the machine
  FreshChoicePoint = false;
  if (E == 1 && !FrameLimitSet) {
    QueryFrameLimit = FrameTop();
    FrameLimitSet = true;
  }
  if (builtinDepth_ == builtinContexts_.size())
    builtinContexts_.push_back(std::make_unique<BuiltinContext>(BuiltinContext{*this}));
  BuiltinContext& call = *builtinContexts_[builtinDepth_];
  call.number = number;
  call.arity = arity;
  call.at = P;
  call.reentry = false;
  for (int i = 1; i <= arity; ++i) call.args[i] = A[i].tag == REF ? ReadHeap(Deref(A[i].value)) : A[i];
  ++builtinDepth_;
  BuiltinResult result = row && row->executor ? row->executor(call) : BuiltinResult::Fail;
  --builtinDepth_;
  P = call.at;
  for (int i = 1; i <= arity; ++i) A[i] = call.args[i];
  if (result == BuiltinResult::Fail) Fail();
  else ++P;
}

}  // namespace quorvel
