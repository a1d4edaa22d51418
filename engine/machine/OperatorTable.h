#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace quorvel {

struct OperatorEntry {
  enum Kind : int16_t { Empty = 0, Operator = 1, Function = 2 };
  int16_t kind = Empty;
  std::string name;     // at most 32 characters
  int16_t arity = 0;    // 1 or 2
  int32_t precedence = 0;
  char left = 0;        // 'x', 'y' or 0 (no left operand)
  char right = 0;       // 'x', 'y' or 0 (no right operand)
};

// The runtime operator table, numbered from 1; it starts with the predefined entries.
class OperatorTable {
 public:
  static constexpr int MaxEntries = 65525;
  // Entry numbers of the predefined entries.
  enum Predefined : int {
    Plus = 1, Minus, UnaryPlus, UnaryMinus, Times, Divide, Mod, Div,
    Sin, Cos, Ln, Exp, Abs, Sqr, Sqrt, Arctan, Floor, Char, Val,
  };

  OperatorTable();
  // Back to the predefined entries only.
  void Reset();
  // First entry with this name (letter case ignored) and, when arity > 0, this arity; 0 when none.
  int Lookup(const std::string& name, int arity) const;
  const OperatorEntry& Entry(int n) const;
  // Appends an entry; 0 when the table is full.
  int Add(const OperatorEntry& entry);
  int Count() const { return static_cast<int>(entries_.size()) - 1; }
  // Changes whenever an entry is added or the table is reset.
  uint64_t Stamp() const { return stamp_; }
  // The entries after these were declared by the program (--compile names them).
  int PredefinedCount() const { return predefined_; }

 private:
  std::vector<OperatorEntry> entries_;  // entry 0 is the empty entry
  int predefined_ = 0;
  uint64_t stamp_ = 1;
};

}  // namespace quorvel
