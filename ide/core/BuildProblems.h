#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace quorvel {

class TEngine;

// A problem a build found, where it is: 1-based line and column, 0 when unknown.
struct BuildProblem {
  std::string text;
  std::string file;
  int line = 0;
  int column = 0;
};

// Where the calls of a build's clauses are in their source files, by code address.
class CallSites {
 public:
  // The calls compiled into [from, to) come from `lines[first..last]` of `file`.
  void Record(TEngine& engine, int32_t from, int32_t to, const std::string& file,
              const std::vector<std::string>& lines, int first, int last);
  void Clear() { sites_.clear(); }
  // One problem per predicate that is called but has neither a clause nor a built-in, in code order,
  // at its first call whose place is known.
  std::vector<BuildProblem> UndefinedCalls(TEngine& engine) const;

 private:
  std::map<int32_t, BuildProblem> sites_;
};

// The 1-based column of `name` as a whole word in `line` (letter case ignored); 0 when absent.
int FindName(const std::string& line, const std::string& name);

}  // namespace quorvel
