#include "Catalogue.h"

#include <array>
#include <unordered_map>
#include <vector>

#include "machine/Cell.h"

namespace quorvel {

namespace {
constexpr BuiltinRow Rows[] = {
#define BUILTIN(number, name, least, most, exact, callArity) {number, name, least, most, exact, callArity},
#include "Catalogue.def"
#undef BUILTIN
};

// Rows by folded name, in table order.
const std::unordered_map<std::string, std::vector<const BuiltinRow*>>& ByName() {
  static const auto index = [] {
    std::unordered_map<std::string, std::vector<const BuiltinRow*>> m;
    for (const auto& row : Rows) m[FoldName(std::string(row.name))].push_back(&row);
    return m;
  }();
  return index;
}
}  // namespace

int LookupCatalogue(const std::string& name, int arity) {
  if (name.size() > 255) return 0;
  const auto& index = ByName();
  auto it = index.find(FoldName(name));
  if (it == index.end()) return 0;
  std::string_view cut = std::string_view(name).substr(0, MaxNameLength);
  for (const BuiltinRow* row : it->second) {
    if (row->exactCase && cut != row->name) continue;
    if (!row->exactCase && cut.size() != row->name.size()) continue;
    if (arity >= row->minArity && arity <= row->maxArity) return row->number;
  }
  return 0;
}

const BuiltinRow* CatalogueRow(int number) {
  for (const auto& row : Rows)
    if (row.number == number) return &row;
  return nullptr;
}

}  // namespace quorvel
