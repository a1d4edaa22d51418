#pragma once
#include <string>
#include <vector>

namespace quorvel {

// A built-in as the manual describes it.
struct BuiltinHelp {
  std::string name;       // the catalogue's spelling
  int arity = 0;
  std::string signature;  // as the manual writes it: "functor(T, N, A)", "A = B"
  std::string meaning;    // the manual's one line
  bool library = false;   // a predicate of the library, not a built-in
};

// The manual's line for name/arity (names compare as the catalogue compares them), or nullptr
// for a name that is no built-in.
const BuiltinHelp* FindBuiltinHelp(const std::string& name, int arity);
// The same for a predicate of the library: the manual's line when it has one, else its first clause.
const BuiltinHelp* FindLibraryHelp(const std::string& name, int arity);
// One entry for each name and arity the catalogue takes, in the catalogue's order (a
// built-in of up to 255 arguments appears at its least arity), then each of the library's.
const std::vector<BuiltinHelp>& AllBuiltinHelp();

}  // namespace quorvel
