// The front end fed with arbitrary console input: clauses, queries, directives
// and commands, one input line per text line, with a small instruction budget.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "Host.h"
#include "frontend/Coding.h"

namespace {

using namespace quorvel;

class FuzzHost : public Host {
 public:
  std::deque<std::string> lines;
  TEngine* engine = nullptr;
  int pumps = 0;

  bool NextInputLine(std::string& line) override {
    if (lines.empty()) {
      InputMode = NoInput;
      return false;
    }
    line = std::move(lines.front());
    lines.pop_front();
    return true;
  }
  void WriteOutput(int, const std::string&) override {}
  void ShowCompileError(const std::string&) override { InputMode = NoInput; }
  void ShowRunError(int, const std::string&) override { InputMode = NoInput; }
  // The budget: a stop request, as the console makes one, after a few pump calls.
  void PumpMessages() override {
    if (++pumps >= 2 && engine) {
      engine->P = 0;
      engine->StopRequest = true;
    }
  }
};

bool Refused(const std::string& text) {
  // system/1 renames files and changes the working directory.
  std::string folded;
  for (char c : text) folded += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return folded.find("system") != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  std::string text(reinterpret_cast<const char*>(data), size);
  if (Refused(text)) return 0;

  // One engine for all inputs (making one per input costs more than most runs);
  // each input starts on an empty program, as after the console's "clear".
  static FuzzHost host;
  static TEngine engine(host);
  static TCoding coding(engine);
  static const TableMarks empty = engine.Marks();
  host.engine = &engine;
  coding.HaltRequested = engine.HaltRequested = false;
  host.FTraceAll = host.FTraceSucceeded = false;
  host.FTraceCount = 0;
  engine.ResetAfterQuery();
  engine.ClearCode(0);
  engine.GiveBackEntries(empty);
  engine.Operators.Reset();
  coding.ClearTokens();

  // Each blank-line-separated block is one submission, as typed at the console.
  std::deque<std::string> block;
  auto submit = [&] {
    if (block.empty() || coding.HaltRequested) return;
    host.lines = std::move(block);
    block.clear();
    host.pumps = 0;
    host.InputMode = ConsoleLines;
    coding.RunSubmittedInput();
  };
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (line.empty()) submit();
    else block.push_back(std::move(line));
    start = end + 1;
  }
  submit();
  return 0;
}
