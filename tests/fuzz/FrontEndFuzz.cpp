// The front end fed with arbitrary console input: clauses, queries, directives
// and commands, one input line per text line, blank lines between submissions,
// with the instruction budget and the file system switched off as FuzzHost has them.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "FuzzHost.h"

namespace {

using namespace quorvel;

class LinesHost : public fuzzing::FuzzHost {
 public:
  std::deque<std::string> lines;
  bool NextInputLine(std::string& out) override {
    if (lines.empty()) {
      InputMode = NoInput;
      return false;
    }
    out = std::move(lines.front());
    lines.pop_front();
    return true;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);

  // One engine for all inputs (making one per input costs more than most runs);
  // each input starts on an empty program, as after the console's "clear".
  static LinesHost host;
  static TEngine engine(host);
  static TCoding coding(engine);
  static const TableMarks empty = [] {
    fuzzing::PrepareForFuzzing(host, engine);
    return engine.Marks();
  }();
  coding.HaltRequested = engine.HaltRequested = false;
  host.FTraceAll = host.FTraceSucceeded = false;
  host.FTraceCount = 0;
  engine.ResetAfterQuery();
  engine.ClearCode(0);
  engine.GiveBackEntries(empty);
  engine.Operators.Reset();
  coding.ClearTokens();

  std::deque<std::string> block;
  auto submit = [&] {
    if (block.empty() || coding.HaltRequested) return;
    host.lines = std::move(block);
    block.clear();
    host.pumps = 0;
    host.written = 0;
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
