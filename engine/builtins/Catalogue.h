#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace quorvel {

struct BuiltinRow {
  int number = 0;
  std::string_view name;
  int minArity = 0;
  int maxArity = 0;
  bool exactCase = false;      // the name compares with letter case
  bool traceCallArity = false;  // the trace shows the call's arity, not the row's
};

// The built-in number for a goal name and arity, or 0 (rows of the engine's own table only).
int LookupCatalogue(const std::string& name, int arity);
// The row of a built-in number (for the trace), or nullptr.
const BuiltinRow* CatalogueRow(int number);

}  // namespace quorvel
