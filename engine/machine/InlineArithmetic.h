#pragma once
#include <cmath>
#include <cstdint>
#include <string>

#include "Engine.h"

namespace quorvel {

// The arithmetic the run loop does itself, and the evaluation it hands the rest to (the latter
// defined with the built-ins: builtins/Arithmetic.cpp and TypeBuiltins.cpp).
// EvaluateTerm of a compound term c found at the address.
Cell EvaluateCompoundTerm(TEngine& engine, int32_t address, Cell c);

// The functions known by their name, not the operator table (max, gcd, truncate, ...): on numbers,
// a compound of one of these names and arities is computed.
bool IsNamedFunction(const std::string& name, size_t arity);

// EvaluateTerm where a number is asked for (is/2 and the comparisons): pi and e are numbers there.
Cell EvaluateNumber(TEngine& engine, int32_t address);

// a op b, for op (an operator-table number) one of the predefined +, -, *, mod and div: the value
// Compute gives, mod and div on integers in 64 bits and truncating; false for anything else
// (and for what the full evaluation must report), which that evaluation then decides.
[[gnu::always_inline]] inline bool SimpleOperation(int op, double a, double b, double& r) {
  switch (op) {
    case OperatorTable::Plus: r = a + b; return true;
    case OperatorTable::Minus: r = a - b; return true;
    case OperatorTable::Times: r = a * b; return true;
    case OperatorTable::Mod:
    case OperatorTable::Div: {
      constexpr double Limit = 1e15;
      if (b == 0 || a != std::floor(a) || b != std::floor(b) || std::fabs(a) > Limit || std::fabs(b) > Limit)
        return false;
      const auto i = static_cast<int64_t>(a), j = static_cast<int64_t>(b);
      r = static_cast<double>(op == OperatorTable::Mod ? i % j : i / j);
      return true;
    }
    default: return false;
  }
}

// SmallSum of a sequence's three elements x, o and y, found without reading the sequence.
[[gnu::always_inline]] inline Cell SmallSumOf(TEngine& engine, Cell x, Cell o, Cell y) {
  if (o.tag != ATOM) return Cell{};
  if (x.tag == REF) x = engine.DerefCell(x);
  if (y.tag == REF) y = engine.DerefCell(y);
  if (x.tag != NUM || y.tag != NUM) return Cell{};
  const int op = engine.OperatorOfAtom(o.value, false);
  if (const int32_t ix = engine.InlineForm(x.value), iy = engine.InlineForm(y.value);
      ix < 0 && iy < 0 && (op == OperatorTable::Plus || op == OperatorTable::Minus || op == OperatorTable::Times)) {
    // two integers of the inline range: the sum, difference or product in 64 bits is exact, as the
    // same operation on their doubles is whenever its result is in that range
    const int64_t a = TEngine::InlineInteger(ix), b = TEngine::InlineInteger(iy);
    const int64_t r = op == OperatorTable::Plus ? a + b : op == OperatorTable::Minus ? a - b : a * b;
    if (r < TEngine::InlineNumberLow || r > TEngine::InlineNumberHigh) return Cell{};
    return Cell{NUM, TEngine::InlineNumber(static_cast<int32_t>(r))};
  }
  double r;
  if (!SimpleOperation(op, engine.NumberValue(x.value), engine.NumberValue(y.value), r)) return Cell{};
  if (!TEngine::IsSmallInteger(r)) return Cell{};
  return Cell{NUM, TEngine::InlineNumber(static_cast<int32_t>(r))};
}

// [a, op, b] of two numbers and a SimpleOperation with a result that is an integer of the inline
// range: the number SimpleSum gives for it, without its general reads; tag 0 for anything else.
[[gnu::always_inline]] inline Cell SmallSum(TEngine& engine, Cell c) {
  if (c.tag != SEQ || !engine.OnHeap(c.value, c.value + 3)) return Cell{};
  const Cell* s = engine.HeapData() + c.value;
  if (s[3].tag != END) return Cell{};
  return SmallSumOf(engine, s[0], s[1], s[2]);
}

// The light built-ins the run loop takes itself (TEngine::InlineBuiltin): is/2 and the four
// comparisons on plain numbers, =/2, ==/2 and their negations, true and fail, the type tests, by the
// row's executor; None for every other row.
enum class InlineBuiltinKind : uint8_t {
  None, Is, Less, LessOrEqual, Greater, GreaterOrEqual, Unify, NotUnify, Identical, NotIdentical,
  True, Fail,  // the two of arity 0
  Var, Novar, Atom, Atomic, Integer, Number,  // the type tests, of arity 1
};
InlineBuiltinKind InlineBuiltinOf(const BuiltinRow* row);

// The comparison of two number values that a comparison built-in makes (on doubles, or on two
// integers as the inline forms of two numbers order them).
template <typename Number>
[[gnu::always_inline]] inline bool NumbersCompare(InlineBuiltinKind comparison, Number a, Number b) {
  switch (comparison) {
    case InlineBuiltinKind::Less: return a < b;
    case InlineBuiltinKind::LessOrEqual: return a <= b;
    case InlineBuiltinKind::Greater: return a > b;
    default: return a >= b;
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

// A SEQ of exactly a "+" or "-" atom and a number (TypeBuiltins.cpp); *value gets its value.
bool SignedNumber(TEngine& engine, Cell c, double* value = nullptr);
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

}  // namespace quorvel
