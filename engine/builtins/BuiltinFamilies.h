#pragma once
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "Arithmetic.h"
#include "machine/Engine.h"

namespace quorvel {

enum class BuiltinResult { Succeed, Fail, OwnExit };  // OwnExit: the built-in has set P itself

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

using BuiltinExecutor = BuiltinResult (*)(BuiltinContext&);

// A SEQ of exactly a "+" or "-" atom and a number (TypeBuiltins.cpp); *value gets its value.
bool SignedNumber(TEngine& engine, Cell c, double* value = nullptr);
// The value of a number or a signed number.
std::optional<double> NumericValue(TEngine& engine, Cell c);
// What the type test var/1, novar/1, atom/1, atomic/1, integer/1 or number/1 finds of its argument c
// (dereferenced); the executors and the run loop's own step of them both ask here.
[[gnu::always_inline]] inline bool TypeTestHolds(TEngine& engine, InlineBuiltinKind test, Cell c) {
  switch (test) {
    case InlineBuiltinKind::Var: return c.tag == REF;
    case InlineBuiltinKind::Novar: return c.tag != REF;
    case InlineBuiltinKind::Atom: return c.tag == ATOM;
    case InlineBuiltinKind::Atomic: return c.tag == ATOM || c.tag == NUM || SignedNumber(engine, c);
    case InlineBuiltinKind::Number: return c.tag == NUM || SignedNumber(engine, c);
    case InlineBuiltinKind::Integer: {
      double v;
      if (c.tag == NUM) v = engine.NumberValue(c.value);
      else if (!SignedNumber(engine, c, &v)) return false;
      return std::fabs(v) <= 2147483647.0 && std::floor(v) == v;
    }
    default: return false;
  }
}

// is/2, the four comparisons, =/2 and \=/2 on their two dereferenced arguments: their executors
// are these applied to the snapshot, and the built-in call runs them without one where nothing
// would show the difference (Arithmetic.cpp). None for any other executor; nothing is done then.
enum class Shortcut { None, Succeed, Fail };
Shortcut ArithmeticShortcut(TEngine& engine, BuiltinExecutor executor, const Cell& x, const Cell& y);
// =/2 and ==/2 on two cells, both sides evaluated (TypeBuiltins.cpp).
bool UnifyEvaluated(TEngine& engine, Cell x, Cell y);
bool IdenticalEvaluated(TEngine& engine, Cell x, Cell y);

// Every executor named in Catalogue.def, by family.
#define BUILTIN(number, name, least, most, exact, callArity, flow, id) BuiltinResult Builtin##id(BuiltinContext&);
#define BUILTIN_ALIAS(...)
#include "Catalogue.def"
#undef BUILTIN

}  // namespace quorvel
