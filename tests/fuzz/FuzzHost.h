#pragma once
#include <string>

#include "Host.h"
#include "frontend/Coding.h"

namespace quorvel::fuzzing {

// A host that discards output and stops any query at its first poll (a few thousand
// instructions) or after a megabyte of output, with the built-ins that touch the file
// system switched off.
class FuzzHost : public Host {
 public:
  TEngine* engine = nullptr;
  std::string line;  // the one line the next run reads
  size_t written = 0;  // output since the run began: answers can grow faster than the instruction count

  bool NextInputLine(std::string& out) override {
    if (line.empty()) {
      EndInput();
      return false;
    }
    out = std::move(line);
    line.clear();
    return true;
  }
  void WriteOutput(int, const std::string& text) override {
    written += text.size();
    if (written > (size_t{1} << 20)) Stop();
  }
  void ShowCompileError(const std::string&) override { EndInput(); }
  void ShowRunError(int, const std::string&) override { EndInput(); }
  void PumpMessages() override { Stop(); }

 private:
  void Stop() {
    if (!engine) return;
    engine->RequestStop();
  }
};

// Ties an engine to its FuzzHost, switches off `system` and makes the stores small:
// a run then meets its memory limits early, and work that grows faster than the
// instruction count (symbolic arithmetic on ever longer terms) stays bounded.
inline void PrepareForFuzzing(FuzzHost& host, TEngine& engine) {
  host.engine = &engine;
  static const BuiltinRow noSystem{18, "system", 1, 1, false, false, nullptr};
  engine.RegisterBuiltin(noSystem);
  engine.Limits.heap = engine.Limits.frames = engine.Limits.trail = 1 << 16;
  engine.Limits.expressionNodes = engine.Limits.unify = 1 << 14;
}

// An engine and front end on a FuzzHost.
struct FuzzSession {
  FuzzHost host;
  TEngine engine{host};
  TCoding coding{engine};

  FuzzSession() { PrepareForFuzzing(host, engine); }

  // Runs one line of input (a clause, a query or a directive) to its end.
  void Type(const std::string& text) {
    host.line = text;
    host.written = 0;
    host.BeginInput(ConsoleLines);
    coding.RunSubmittedInput();
  }
};

}  // namespace quorvel::fuzzing
