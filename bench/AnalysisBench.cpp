// Times the source analysis of generated programs, as the editor and the language server
// run it on each pause in typing:
//   analysis_bench [LINES]   (default 5000)
// Prints the CPU time of one analysis of LINES lines (the median and the least of 21 runs),
// and of a quarter, half and twice that size, to show how the time grows.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "SourceAnalysis.h"

using namespace quorvel;

namespace {

// A program of about `lines` lines: facts, rules over several lines, comments, blank lines,
// and now and then a syntax error or a singleton variable.
std::string Program(int lines) {
  std::string text;
  int n = 0, written = 0;
  auto line = [&](const std::string& s) {
    text += s + "\n";
    ++written;
  };
  while (written < lines) {
    const std::string k = std::to_string(n++);
    switch (n % 10) {
      case 0: line("% part " + k + " of the program"); break;
      case 1: line(""); break;
      case 2: line("parent(person_" + k + ", person_" + std::to_string(n) + ")."); break;
      case 3: line("age(person_" + k + ", " + std::to_string(n % 90) + ")."); break;
      case 4:
        line("ancestor_" + k + "(X, Z) :-");
        line("    parent(X, Y),");
        line("    ancestor_" + k + "(Y, Z).");
        break;
      case 5:
        line("older_" + k + "(A, B) :- age(A, X), age(B, Y), X > Y, print(A, ' is older than ', B), nl.");
        break;
      case 6:
        line("sum_" + k + "([], 0).");
        line("sum_" + k + "([H|T], S) :- sum_" + k + "(T, S1), S is S1 + H.");
        break;
      case 7: line("pick_" + k + "(X, [X|_]) :- !."); break;
      case 8:
        line("classify_" + k + "(X, C) :- ( X > 10 -> C = big ; X > 5 -> C = middle ; C = small ).");
        break;
      case 9:
        if (n % 100 == 9) line("broken_" + k + "(X) :- foo bar baz.");
        else line("lonely_" + k + "(X, Unused) :- integer(X).");
        break;
    }
  }
  return text;
}

double CpuMilliseconds(const std::string& text, int runs, double* least, size_t* problems) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    std::clock_t start = std::clock();
    SourceAnalysis a = AnalyseSource("bench.prl", text);
    times.push_back(1000.0 * static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC);
    *problems = a.problems.size() + 1000000 * a.definitions.size();
  }
  std::sort(times.begin(), times.end());
  *least = times.front();
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int lines = argc > 1 ? std::atoi(argv[1]) : 5000;
  for (int size : {lines, lines / 4, lines / 2, lines * 2}) {
    const std::string text = Program(size);
    SourceAnalysis a = AnalyseSource("bench.prl", text);
    double least = 0;
    size_t ignored = 0;
    double median = CpuMilliseconds(text, 21, &least, &ignored);
    std::printf("%6d lines %8zu bytes: %5zu clauses %5zu calls %4zu problems  median %7.2f ms  least %7.2f ms\n",
                size, text.size(), a.definitions.size(), a.calls.size(), a.problems.size(), median, least);
  }
  return 0;
}
