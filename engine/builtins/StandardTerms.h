#pragma once
#include <string>
#include <vector>

#include "machine/Engine.h"

namespace quorvel {

// A term as standard Prolog sees it: an operator sequence a - b is -(a, b), a tuple (a, b) is
// ','(a, b), a list cell '[|]'(H, T), a single-quoted text the atom of its text, [] the atom '[]'.
struct StandardTerm {
  enum Kind { Variable = 0, Number = 1, Atom = 2, String = 3, Compound = 4 };  // in the standard order
  Kind kind = Atom;
  double number = 0;
  int32_t address = 0;     // a variable's
  std::string name;        // an atom's or string's text, a compound's functor name
  std::vector<Cell> args;  // a compound's arguments
};

StandardTerm ViewStandard(TEngine& engine, Cell c);
// The standard order of two terms: negative, zero or positive.
int CompareStandard(TEngine& engine, Cell a, Cell b);

}  // namespace quorvel
