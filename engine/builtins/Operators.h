#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "machine/Cell.h"
#include "machine/OperatorTable.h"

namespace quorvel {

class TEngine;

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
