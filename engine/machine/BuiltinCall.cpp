// The built-in executor: the frame, the redo protocol, the argument snapshot and the common exit.
#include <algorithm>
#include <cmath>

#include "BuiltinCall.h"
#include "InlineArithmetic.h"

namespace quorvel {

int TEngine::LookupBuiltin(const std::string& name, int arity) {
  if (const BuiltinRow* row = LookupCatalogue(name, arity)) return row->number;
  for (const BuiltinRow* row : extraRows_)
    if (MatchRow(name, arity, row, 1)) return row->number;
  return 0;
}

void TEngine::RegisterBuiltin(const BuiltinRow& row) {
  extraRows_.push_back(&row);
  if (row.number > 0 && row.number < static_cast<int>(builtinRows_.size())) {
    builtinRows_[row.number] = &row;
    inlineBuiltins_[row.number] = static_cast<uint8_t>(InlineBuiltinOf(&row));
    DropClauseBits();  // whether a clause may run without a frame depends on its built-ins' rows
  }
}

std::optional<double> BuiltinContext::Number(int i) const {
  if (args[i].tag != NUM) return std::nullopt;
  return engine.NumberValue(args[i].value);
}

std::optional<int64_t> BuiltinContext::Integer(int i, int64_t least, int64_t most) const {
  std::optional<double> v = Number(i);
  if (!v) return std::nullopt;
  double d = std::floor(*v);
  if (!(d >= static_cast<double>(least) && d <= static_cast<double>(most))) return std::nullopt;
  return static_cast<int64_t>(d);
}

std::optional<std::string> BuiltinContext::Text(int i) const {
  if (args[i].tag != DSTR && args[i].tag != SSTR) return std::nullopt;
  return engine.QuotedText(args[i].value);
}

std::optional<std::string> BuiltinContext::Atom(int i) const {
  if (args[i].tag != ATOM) return std::nullopt;
  return engine.AtomName(args[i].value);
}

std::optional<Cell> BuiltinContext::Variable(int i) const {
  if (args[i].tag != REF) return std::nullopt;
  return args[i];
}

Cell BuiltinContext::NewText(const std::string& text, int32_t kind) {
  int32_t n = engine.NewQuotedString();
  if (n == 0) return Cell{};
  engine.AppendQuotedText(n, text);
  return Cell{kind, n};
}

void TEngine::ExecuteBuiltin(int number, int arity) {
  if (BuiltinCompiling) {
    ++P;
    return;
  }
  const BuiltinRow* row = BuiltinRowFor(number);
  BuiltinFlow flow = row ? row->flow : BuiltinFlow::Framed;
  CallArity = arity;
  if (flow == BuiltinFlow::Light && arity == 2 && E != 0 && !Tracing()) {
    // arithmetic and unification on the arguments: the steps below without the snapshot, to the same
    // effect (true and fail, and plain numbers, the run loop takes itself: TEngine::InlineBuiltin)
    const Cell x = DerefCell(A[1]);
    const Cell y = DerefCell(A[2]);
    if (Shortcut done = ArithmeticShortcut(*this, row->executor, x, y); done != Shortcut::None) {
      A[1] = x;
      A[2] = y;
      return LightBuiltinExit(done == Shortcut::Succeed);
    }
  }
  // outside the trace nothing shows whether a light built-in had a frame
  if (flow == BuiltinFlow::Light && (E == 0 || Tracing())) flow = BuiltinFlow::Framed;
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
  if (flow == BuiltinFlow::Light) {
    // what the frame's Allocate would have done to the machine
    FreshChoicePoint = false;
    NoteQueryFrameLimit();
  } else if (flow != BuiltinFlow::Unframed) {
    Allocate(true, N, FrameTrace::Silent);
  }
  if (flow == BuiltinFlow::Redo) {
    auto pending = std::find(BuiltinRedoList.begin(), BuiltinRedoList.end(), call.at);
    // only the newest choice point, if it is this call site's own, makes this a re-entry:
    // a cut may have removed the one an earlier run left
    bool own = B > 0 && ChoiceAlternative(B) == call.at;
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
  for (int i = 1; i <= arity; ++i) call.args[i] = DerefCell(A[i]);

  BuiltinResult result = row && row->executor ? row->executor(call) : BuiltinResult::Fail;
  ReadTraceSwitches();
  if (result == BuiltinResult::OwnExit) return;

  if (Tracing()) TraceBuiltin(number, arity);
  if (flow == BuiltinFlow::Framed || flow == BuiltinFlow::Redo) Deallocate(FrameTrace::Silent);
  P = call.at;
  for (int i = 1; i <= arity; ++i) A[i] = call.args[i];
  if (result == BuiltinResult::Fail) Fail();
  else ++P;
}


}  // namespace quorvel
