#pragma once
#include <array>
#include <optional>
#include <string>

#include "Engine.h"

namespace quorvel {

// How the machine calls a built-in (BuiltinCall.cpp), and what the built-ins are handed.
inline BuiltinResult Result(bool ok) { return ok ? BuiltinResult::Succeed : BuiltinResult::Fail; }

// Unify two cells by pushing both on the heap (the way built-ins return results).
inline bool UnifyPushed(TEngine& engine, Cell a, Cell b) {
  engine.PushHeap(a);
  engine.PushHeap(b);
  return engine.Unify(engine.H - 1, engine.H);
}

// One execution of a built-in: its number, arity and the snapshot of its arguments, and the
// kit through which built-ins read them. Each reader gives nothing for an argument of another
// kind, so that a wrong kind simply fails the built-in.
struct BuiltinContext {
  TEngine& engine;
  int number = 0;
  int arity = 0;
  int32_t at = 0;          // address of the call_builtin (P when it started)
  bool reentry = false;    // functor/arg/=.. entered again by backtracking
  std::array<Cell, RegisterCount> args{};  // 1-based; REF cells are dereferenced (unbound = REF to itself)

  Cell Arg(int i) const { return args[i]; }
  // The value of a number.
  std::optional<double> Number(int i) const;
  // A number's value rounded down, when it lies within [least, most].
  std::optional<int64_t> Integer(int i, int64_t least, int64_t most) const;
  // The text of a quoted text (either kind).
  std::optional<std::string> Text(int i) const;
  // The name of an atom.
  std::optional<std::string> Atom(int i) const;
  // An unbound variable.
  std::optional<Cell> Variable(int i) const;

  // A new unbound variable on the heap.
  Cell NewVariable() {
    engine.PushHeap(Cell{REF, engine.H + 1});
    return Cell{REF, engine.H};
  }
  // A new quoted text of the given kind; tag 0 when the table is full (the run is then stopped).
  Cell NewText(const std::string& text, int32_t kind = SSTR);
  // Unify two cells by pushing both on the heap (the way built-ins return results).
  bool Unify(Cell a, Cell b) { return UnifyPushed(engine, a, b); }
  // A built-in with its own exit (OwnExit) goes on at `address`.
  void ContinueAt(int32_t address) { engine.P = address; }
  // The built-in's outcome when it gives `value` through the argument cell `to`.
  BuiltinResult Return(Cell to, Cell value) { return Result(value.tag != 0 && Unify(to, value)); }
};

}  // namespace quorvel
