#pragma once
#include "machine/BuiltinRow.h"

namespace quorvel {

// The numbers of the catalogue's built-ins by id, for the few places code names one.
struct BuiltinNumber {
  enum : int {
#define BUILTIN(number, name, least, most, exact, callArity, flow, id) id = number,
#define BUILTIN_ALIAS(...)
#include "Catalogue.def"
#undef BUILTIN
  };
};

}  // namespace quorvel
