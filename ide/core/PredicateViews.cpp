/*
 * Turns the engine's symbol table into the two views of a loaded program, a tree by first letter
 * and a flat list of clause lines, and filters and searches the list. Fill rebuilds both from
 * scratch in one pass over the symbols. Rows of one predicate stay together and only the first row
 * of a clause carries the caption, which FindRow and VisibleRows build on.
 */
#include "PredicateViews.h"

#include <algorithm>

#include "frontend/Coding.h"

namespace quorvel {

void PredicateViews::Clear() {
  Tree.clear();
  Rows.clear();
}

void PredicateViews::Fill(TEngine& engine) {
  Clear();
  // Clear leaves keys_ alone; keys left from an earlier Fill would keep their predicates out of
  // the new tree.
  keys_.clear();
  for (int32_t r = FirstSymbol; r <= engine.SymbolTop(); ++r) {
    const Term& t = engine.ReadTerm(r);
    if (t.clause != 1 || t.name.empty() || t.code <= 0) continue;
    if (engine.IsLibraryPredicate(t.name, t.arity)) continue;  // the program's own only
    AddPredicateNode(t.name + "/" + std::to_string(t.arity));
    AddPredicateRows(engine, r);
  }
  // Only the tree is sorted; Rows keep the order of the symbol table.
  std::sort(Tree.begin(), Tree.end(), [](const Node& a, const Node& b) { return a.text < b.text; });
  for (Node& n : Tree) std::sort(n.children.begin(), n.children.end());
}

void PredicateViews::AddPredicateNode(const std::string& key) {
  if (!keys_.insert(key).second) return;
  std::string letter = key.substr(0, 1);
  auto it = std::find_if(Tree.begin(), Tree.end(), [&](const Node& n) { return n.text == letter; });
  if (it == Tree.end()) it = Tree.insert(Tree.end(), Node{letter, {}});
  it->children.push_back(key);
}

void PredicateViews::AddPredicateRows(TEngine& engine, int32_t first) {
  int32_t n = engine.CountClauses(first);
  // The walk ends at the clause count or at a zero link, whichever comes first.
  for (int32_t k = 1, r = first; k <= n && r; ++k, r = engine.ReadTerm(r).next) {
    const Term& t = engine.ReadTerm(r);
    if (t.code == 0) continue;
    std::vector<std::string> lines = TCoding::LayoutClauseText(t.source);
    std::string caption = t.name + "/" + std::to_string(t.arity);
    Rows.push_back({caption, std::to_string(t.clause) + " of " + std::to_string(n),
                    lines.empty() ? std::string() : Trim(lines[0])});
    for (size_t i = 1; i < lines.size(); ++i)
      if (!Trim(lines[i]).empty()) Rows.push_back({"", "", Trim(lines[i])});
  }
  Rows.push_back({});
}

int PredicateViews::FindRow(const std::string& nodeText, const std::vector<bool>* visible) const {
  const int count = static_cast<int>(Rows.size());
  for (int k = 0; k < count; ++k) {
    // Three rows are tried in the order 1, 2, 0. With no rows the loop does not run, so there is
    // no division by zero.
    int row = (k + 1) % count;
    if (visible && row < static_cast<int>(visible->size()) && !(*visible)[row]) continue;
    if (Rows[row].predicate.compare(0, nodeText.size(), nodeText) == 0 && !nodeText.empty()) return row;
  }
  return -1;
}

bool PredicateViews::Matches(const std::string& key, const std::string& filter) {
  // "name/ar" narrows to arities too
  const std::string name = filter.find('/') == std::string::npos ? key.substr(0, key.rfind('/')) : key;
  auto lower = [](unsigned char c) { return std::tolower(c); };
  return std::search(name.begin(), name.end(), filter.begin(), filter.end(),
                     [&](char a, char b) { return lower(a) == lower(b); }) != name.end();
}

std::vector<bool> PredicateViews::VisibleRows(const std::string& filter) const {
  std::vector<bool> visible(Rows.size(), true);
  bool shown = true;
  for (size_t r = 0; r < Rows.size(); ++r) {
    // Continuation and separator rows have no caption and take the answer of the captioned row
    // above them.
    if (!Rows[r].predicate.empty()) shown = Matches(Rows[r].predicate, filter);
    visible[r] = shown;
  }
  return visible;
}

}  // namespace quorvel
