#pragma once
#include <set>
#include <string>
#include <vector>

namespace quorvel {

class TEngine;

// The words a name typed in the console or an editor may complete to.
class TCompletionNames {
 public:
  // The loaded program's predicates and the built-ins with names of letters.
  void AddProgram(const TEngine* engine);
  void Add(const std::string& name) { names_.insert(name); }
  // Names written in a source: words that begin with a lower-case letter.
  void AddSource(const std::vector<std::string>& lines);
  // The names that begin with `prefix` (letter case ignored, as names compare), sorted, without `prefix` itself.
  std::vector<std::string> Candidates(const std::string& prefix) const;

 private:
  std::set<std::string> names_;
};

// The start (0-based) of the name that ends at `column` of `line`, `column` itself when none does.
int NameStart(const std::string& line, int column);

}  // namespace quorvel
