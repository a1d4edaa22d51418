// Writes the seed corpus of the compiled-file loader into the folder given: each
// program below as a whole file (first byte 6) and as plain sections (first byte 7),
// both marked to be queried once loaded.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "FuzzHost.h"
#include "compiled/CompiledFile.h"
#include "compiled/CompiledImage.h"
#include "compiled/FileFormat.h"

using namespace quorvel;

// Types each program's clauses into a fresh session, so nothing carries over from the program
// before, then writes what the engine holds in both forms that the loader target tells apart by
// its first byte. The empty program gets its two seeds as well. A failed build step prints its
// reason and ends the run with 1.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS-FOLDER\n", argv[0]);
    return 2;
  }
  const std::vector<std::vector<std::string>> programs = {
      {},
      {"p."},
      {"app([], L, L).", "app([H|T], L, [H|R]) :- app(T, L, R).", "q(X) :- app(X, [c], [a, b, c])."},
      {"f(1, \"one\", 'One').", "f(2.5, \"two\", 'Two ').", "f(-3, \"\", '').",
       "g(X) :- f(X, _, _), X > 1, !.", "h(X) :- (f(X, S, _) -> S = \"one\" ; X = none)."},
      {"n(0, []) :- !.", "n(N, [N|T]) :- M is N - 1, n(M, T).", "t(L) :- n(5, L), not(L = []).",
       "s(X) :- X = (a, b, c).", "r(s(x, Y, Y), [1, 2|Z], Z)."},
  };
  int made = 0;
  for (const auto& program : programs) {
    fuzzing::FuzzSession s;
    for (const std::string& clause : program) s.Type(clause);
    CompiledSections sections;
    std::string reason, file;
    if (!BuildCompiledSections(s.engine, sections, reason) || !BuildCompiledImage(s.engine, file, reason)) {
      std::fprintf(stderr, "%s\n", reason.c_str());
      return 1;
    }
    // 7 is odd, so the loader target takes the plain form, and 7 & 6 is 6, so it also queries what
    // loads; 6 is even and has the same two bits set.
    std::string plain(1, '\7');
    // The lengths go before the first section because the target reads them from the ten bytes
    // after the form byte and finds the sections one behind another from there.
    for (const std::string& part : sections.part) AppendBytesOfInt16(plain, static_cast<int32_t>(part.size()));
    for (const std::string& part : sections.part) plain += part;
    std::string base = std::string(argv[1]) + "/seed" + std::to_string(made++);
    std::ofstream(base + "-file", std::ios::binary) << std::string(1, '\6') << file;
    std::ofstream(base + "-plain", std::ios::binary) << plain;
  }
  return 0;
}
