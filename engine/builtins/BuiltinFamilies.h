#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "machine/Engine.h"

namespace quorvel {

enum class BuiltinResult { Succeed, Fail, OwnExit };  // OwnExit: the built-in has set P itself

// One execution of a built-in: its number, arity and the snapshot of its arguments.
struct BuiltinContext {
  TEngine& engine;
  int number = 0;
  int arity = 0;
  int32_t at = 0;          // address of the call_builtin (P when it started)
  bool reentry = false;    // functor/arg/=.. entered again by backtracking
  std::array<Cell, RegisterCount> args{};  // 1-based; REF cells are dereferenced (unbound = REF to itself)

  Cell Arg(int i) const { return args[i]; }
  // Unify two cells by pushing both on the heap (the way built-ins return results).
  bool Unify(Cell a, Cell b) {
    engine.PushHeap(a);
    engine.PushHeap(b);
    return engine.Unify(engine.H - 1, engine.H);
  }
  // The number value of a NUM argument.
  std::optional<double> Number(int i) const {
    if (args[i].tag != NUM) return std::nullopt;
    return engine.NumberValue(args[i].value);
  }
};

using BuiltinExecutor = BuiltinResult (*)(BuiltinContext&);

// Every executor named in Catalogue.def, by family.
#define BUILTIN(number, name, least, most, exact, callArity, executor) BuiltinResult executor(BuiltinContext&);
#include "Catalogue.def"
#undef BUILTIN

}  // namespace quorvel
