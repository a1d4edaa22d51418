/*
 * Turns the rows of Catalogue.def into one constant table and answers lookups on it by name and
 * arity or by number. Name lookups go through an index keyed by folded name, then recheck spelling
 * and arity on each candidate. Results point into the table itself, so they stay valid for the
 * whole run, and a failed lookup gives null.
 */
#include "Catalogue.h"

#include <unordered_map>
#include <vector>

#include "BuiltinFamilies.h"

namespace quorvel {

namespace {
constexpr BuiltinRow Rows[] = {
#define BUILTIN(number, name, least, most, exact, callArity, flow, id) \
  {number, name, least, most, exact, callArity, Builtin##id, BuiltinFlow::flow},
#include "Catalogue.def"
#undef BUILTIN
};

// Expects a name already cut to MaxNameLength; the size test first keeps the indexing below in
// bounds.
bool NameMatches(const BuiltinRow& row, std::string_view cut) {
  if (cut.size() != row.name.size()) return false;
  if (row.exactCase) return cut == row.name;
  for (size_t i = 0; i < cut.size(); ++i)
    if (FoldCase(cut[i]) != FoldCase(row.name[i])) return false;
  return true;
}

// Rows of the catalogue by folded name, in table order.
const std::unordered_map<std::string, std::vector<const BuiltinRow*>>& ByName() {
  // Built once, on first use.
  static const auto index = [] {
    std::unordered_map<std::string, std::vector<const BuiltinRow*>> m;
    for (const auto& row : Rows) m[FoldName(std::string(row.name))].push_back(&row);
    return m;
  }();
  return index;
}
}  // namespace

// The first fitting row wins, so order matters; arity bounds are inclusive: 1 to 3 accepts 3, not
// 4.
const BuiltinRow* MatchRow(const std::string& name, int arity, const BuiltinRow* rows, size_t count) {
  std::string_view cut = std::string_view(name).substr(0, MaxNameLength);
  for (size_t i = 0; i < count; ++i)
    if (NameMatches(rows[i], cut) && arity >= rows[i].minArity && arity <= rows[i].maxArity) return &rows[i];
  return nullptr;
}

const BuiltinRow* LookupCatalogue(const std::string& name, int arity) {
  const auto& index = ByName();
  auto it = index.find(FoldName(name));
  if (it == index.end()) return nullptr;
  std::string_view cut = std::string_view(name).substr(0, MaxNameLength);
  // Spellings differing only in case can share a bucket, so exactCase is still checked here.
  for (const BuiltinRow* row : it->second)
    if (NameMatches(*row, cut) && arity >= row->minArity && arity <= row->maxArity) return row;
  return nullptr;
}

std::span<const BuiltinRow> CatalogueRows() { return Rows; }

bool SpellingCounts(const BuiltinRow& row) {
  // Decided by address, not content: a copied row gives false.
  const bool own = &row >= std::begin(Rows) && &row < std::end(Rows);  // a host's rows keep their rule
  return own && row.exactCase && !row.name.empty() && row.name[0] >= 'a' && row.name[0] <= 'z';
}

const BuiltinRow* CatalogueRow(int number) {
  for (const auto& row : Rows)
    if (row.number == number) return &row;
  return nullptr;
}

}  // namespace quorvel
