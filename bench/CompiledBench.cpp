// Times writing and loading distribution files of generated programs:
//   compiled_bench [CLAUSES]   (default 10000)
// Prints the CPU times of writing and loading of CLAUSES clauses, load times at a quarter, half,
// once and twice that size (to show how load time grows), and a new engine plus
// load plus one query for 1,000 clauses, as a web request does it.
#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "compiled/CompiledFile.h"
#include "frontend/Coding.h"

using namespace quorvel;

namespace {

// Feeds the engine queued lines instead of a console's, and collects its output and error count in
// memory.
class BenchHost : public Host {
 public:
  std::deque<std::string> lines;
  std::string output;
  int errors = 0;
  bool NextInputLine(std::string& line) override {
    if (lines.empty()) {
      // Sets the input mode back to NoInput, so the host ends the input that Run began once its
      // lines run out.
      EndInput();
      return false;
    }
    line = std::move(lines.front());
    lines.pop_front();
    return true;
  }
  void WriteOutput(int lineEnds, const std::string& text) override {
    output += text;
    // EndPiece is -1, which would become a huge count as size_t; max turns it into no line ends.
    output.append(static_cast<size_t>(std::max(lineEnds, 0)), '\n');
  }
  void ShowCompileError(const std::string& m) override {
    // Only the first error is printed, but each one is counted, run errors included, and Image
    // refuses a program with any.
    if (errors++ == 0) std::fprintf(stderr, "%s\n", m.c_str());
  }
  void ShowRunError(int, const std::string& m) override { ShowCompileError(m); }
};

// The member order matters: the engine is built on the host and the coding on the engine, so each
// must be constructed after the one it uses.
struct Bench {
  BenchHost host;
  TEngine engine{host};
  TCoding coding{engine};
  // Replaces any lines still queued. The input mode must be set before the front end runs, as that
  // is what tells it to read console lines.
  void Run(std::deque<std::string> lines) {
    host.lines = std::move(lines);
    host.BeginInput(ConsoleLines);
    coding.RunSubmittedInput();
  }
};

// Facts and rules over many predicates, with atoms, numbers, quoted texts and lists.
std::deque<std::string> Program(int clauses) {
  std::deque<std::string> lines;
  for (int i = 0; i < clauses; ++i) {
    // The suffix spreads the clauses over 97 names of each kind. With 1000 clauses, i = 300 gives
    // kind 0 and suffix 9: edge9(n300, n100, 300), since 2100 % 1000 is 100.
    std::string n = std::to_string(i), p = std::to_string(i % 97);
    switch (i % 4) {
      case 0: lines.push_back("edge" + p + "(n" + n + ", n" + std::to_string(i * 7 % clauses) + ", " + n + ")."); break;
      case 1: lines.push_back("info" + p + "(n" + n + ", \"text " + n + "\", 'Name " + n + "', [a, b, " + n + ".5])."); break;
      case 2: lines.push_back("path" + p + "(X, Y, N) :- edge" + p + "(X, Z, A), edge" + p + "(Z, Y, B), N is A + B + " + n + "."); break;
      default: lines.push_back("pick" + p + "(X, R) :- (info" + p + "(X, T, _, [_|L]) -> R = f(T, L) ; R = none), !."); break;
    }
  }
  return lines;
}

// CPU milliseconds of this process: the machines these run on are shared.
double CpuMillis() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  // Seconds and nanoseconds both become milliseconds: 2 s and 500000 ns give 2000.5.
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Times f as a whole, including anything it constructs and destroys. The callers pass odd run
// counts, so the middle element is the true median: index 4 of 9 sorted times.
template <class F>
double Median(int runs, F f) {
  std::vector<double> times;
  for (int r = 0; r < runs; ++r) {
    double start = CpuMillis();
    f();
    times.push_back(CpuMillis() - start);
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// Compiles the program in an engine of its own that is gone on return; only the image's bytes are
// kept, and a failure ends the benchmark.
std::string Image(int clauses) {
  Bench b;
  b.Run(Program(clauses));
  std::string bytes, reason;
  if (b.host.errors || !BuildCompiledImage(b.engine, bytes, reason)) {
    std::fprintf(stderr, "cannot build the program: %s\n", reason.c_str());
    std::exit(1);
  }
  return bytes;
}

void LoadOrDie(TEngine& engine, const std::string& bytes) {
  std::string reason;
  if (!LoadCompiledImage(engine, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), reason)) {
    std::fprintf(stderr, "load failed: %s\n", reason.c_str());
    std::exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int clauses = argc > 1 ? std::atoi(argv[1]) : 10000;
  Bench source;
  source.Run(Program(clauses));
  std::string path = "/tmp/quorvel-bench-" + std::to_string(clauses) + ".Prolog";
  // Each run writes the same path, and the last file stays on disk for the file-load timing below.
  double write = Median(9, [&] {
    std::string reason;
    if (!WriteCompiledFile(source.engine, path, reason)) std::exit(1);
  });
  std::string bytes = Image(clauses);
  std::printf("%d clauses: code top %d, file %zu bytes\n", clauses, source.engine.GetCodeTop(), bytes.size());
  std::printf("  write file          %8.2f ms\n", write);
  Bench target;
  // The target engine is shared by the runs, so its construction is not timed, and from the second
  // run on it has already been loaded into.
  double load = Median(15, [&] { LoadOrDie(target.engine, bytes); });
  std::printf("  load (from memory)  %8.2f ms\n", load);
  double loadFile = Median(15, [&] {
    std::string reason;
    if (!LoadCompiledFile(target.engine, path, reason)) std::exit(1);
  });
  std::printf("  load file           %8.2f ms\n", loadFile);
  std::remove(path.c_str());

  std::printf("load time by size:\n");
  for (int n : {clauses / 4, clauses / 2, clauses, clauses * 2}) {
    std::string b = Image(n);
    double t = Median(9, [&] { LoadOrDie(target.engine, b); });
    // Milliseconds times 1000 are microseconds: 20 ms for 10000 clauses prints 2.000 us/clause. A
    // steady figure across the sizes means that load time grows linearly.
    std::printf("  %6d clauses %9zu bytes %8.2f ms  %6.3f us/clause\n", n, b.size(), t, 1000 * t / n);
  }

  std::string small = Image(1000);
  // Here the engine is built and destroyed inside the timed function, unlike the loads above.
  double request = Median(21, [&] {
    Bench b;
    LoadOrDie(b.engine, small);
    b.Run({"?- path5(n5, Y, N)."});
  });
  // The same construction and destruction with no load or query, to show their share of the
  // request time.
  double engineOnly = Median(21, [&] { Bench b; });
  std::printf("1000 clauses: new engine + load + one query %.2f ms (new engine alone %.2f ms)\n", request,
              engineOnly);
  return 0;
}
