// The front end fed with arbitrary console input: clauses, queries, directives
// and commands, one input line per text line, blank lines between submissions,
// with the instruction budget and the file system switched off as FuzzHost has them; a first
// line "%standard" reads the input in standard mode.
//
// One engine serves every input, as one console serves many submissions, so a fault
// can depend on the inputs before it. With QUORVEL_FUZZ_HISTORY=FILE set, each input is
// logged to FILE (emptied every few thousand inputs); with QUORVEL_FUZZ_REPLAY=FILE set,
// the target runs the logged inputs in order, then exits, reproducing the fault.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <string>

#include "FuzzHost.h"

namespace {

using namespace quorvel;

class LinesHost : public fuzzing::FuzzHost {
 public:
  std::deque<std::string> lines;
  bool NextInputLine(std::string& out) override {
    if (lines.empty()) {
      EndInput();
      return false;
    }
    out = std::move(lines.front());
    lines.pop_front();
    return true;
  }
};

// Each entry: the length in decimal, a newline, the bytes.
void LogInput(const uint8_t* data, size_t size) {
  static const char* path = std::getenv("QUORVEL_FUZZ_HISTORY");
  static FILE* log = nullptr;
  static int entries = 0;
  if (!path) return;
  if (!log || ++entries % 4096 == 0) {
    if (log) std::fclose(log);
    log = std::fopen(path, "wb");
    if (!log) return;
  }
  std::fprintf(log, "%zu\n", size);
  std::fwrite(data, 1, size, log);
  std::fflush(log);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* path = std::getenv("QUORVEL_FUZZ_REPLAY");
  if (!path) return 0;
  std::ifstream in(path, std::ios::binary);
  size_t size = 0, count = 0;
  while (in >> size && in.get() == '\n') {
    std::string input(size, '\0');
    if (!in.read(input.data(), static_cast<std::streamsize>(size))) break;
    const auto start = std::chrono::steady_clock::now();
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), size);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    ++count;
    if (took.count() > 1) std::fprintf(stderr, "input %zu took %.1f s\n", count, took.count());
  }
  std::fprintf(stderr, "replayed %zu inputs from %s\n", count, path);
  std::exit(0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  LogInput(data, size);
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
  // an input whose first line is "%standard" is read in standard mode
  coding.StandardMode = text.compare(0, 9, "%standard") == 0;
  coding.RestOfLine.clear();

  std::deque<std::string> block;
  auto submit = [&] {
    if (block.empty() || coding.HaltRequested) return;
    host.lines = std::move(block);
    block.clear();
    host.written = 0;
    host.BeginInput(ConsoleLines);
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
