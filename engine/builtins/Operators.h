#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "machine/Cell.h"

namespace quorvel {

class TEngine;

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

// A node of a parsed operator expression.
struct ExpressionNode {
  enum Kind : uint8_t { Leaf = 0, OperatorNode = 1, FunctionNode = 2 };
  Kind kind = Leaf;
  int op = 0;              // operator-table entry of the operator or functor; 0 when none
  Cell cell;               // the node's cell
  bool prefix = false;     // a one-operand operator written before its operand
  Cell source;             // the whole term this node was parsed from; tag 0 for part of a sequence
  std::vector<ExpressionNode> children;
};

// Parsing recurses on the term's structure; a term deeper than this is taken as it stands there.
constexpr int MaxParseDepth = 2000;

// Parse the `count` cells from heap address `start` with the given maximum precedence.
// Errors are reported through the engine and give a leaf holding the atom operator_error.
ExpressionNode ParseExpression(TEngine& engine, int32_t start, int count, int maxPrecedence);

// Group analysis of the cells of a SEQ (from its first cell up to its END): the group lengths.
std::vector<int> AnalyseGroups(TEngine& engine, int32_t firstCell);

// The operator-table entry of the cell at `address` (dereferenced): 0 unless it is an atom
// with an entry. A lone "+" or "-" standing `first` is taken as the one-operand sign.
int OperatorAt(TEngine& engine, int32_t address, bool first);

// Position (0-based from `start`) of the principal operator of `count` cells; -1 when none.
int PrincipalOperator(TEngine& engine, int32_t start, int count);

}  // namespace quorvel
