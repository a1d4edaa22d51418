#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace quorvel {

struct BuiltinContext;
enum class BuiltinResult;
using BuiltinExecutor = BuiltinResult (*)(BuiltinContext&);

struct BuiltinRow {
  int number = 0;
  std::string_view name;
  int minArity = 0;
  int maxArity = 0;
  bool exactCase = false;       // the name compares with letter case
  bool traceCallArity = false;  // the trace shows the call's arity, not the row's
  BuiltinExecutor executor = nullptr;
};

// The row for a goal name and arity among `rows`, or nullptr.
const BuiltinRow* MatchRow(const std::string& name, int arity, const BuiltinRow* rows, size_t count);
// The engine's own catalogue.
const BuiltinRow* LookupCatalogue(const std::string& name, int arity);
const BuiltinRow* CatalogueRow(int number);

}  // namespace quorvel
