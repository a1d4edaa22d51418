#pragma once
#include <string>
#include <unordered_set>
#include <vector>

namespace quorvel {

class TEngine;

// The loaded program as the console shows it: a tree of predicates grouped by
// first letter, and a clause list with one row per displayed clause line.
class PredicateViews {
 public:
  struct Node {
    std::string text;                   // a letter, or "name/arity"
    std::vector<std::string> children;  // predicate nodes under a letter
  };
  struct Row {
    std::string predicate;  // "Predicate/Arity"; empty on continuation and separator rows
    std::string serial;     // "Serial Order": "k of n"
    std::string text;       // "Fact or Rule"
  };

  void Fill(TEngine& engine);
  void Clear();
  // The row a tree node leads to: the first from row 1 on (wrapping to row 0) whose
  // caption begins with the node's text; -1 when none.
  int FindRow(const std::string& nodeText, const std::vector<bool>* visible = nullptr) const;
  // Typing a name filters the views: a predicate "name/arity" shows when its name (or, for a
  // filter with "/", its whole key) holds `filter`, letter case ignored; an empty filter shows all.
  static bool Matches(const std::string& key, const std::string& filter);
  // Which rows show: every row of a predicate that matches, with its separator.
  std::vector<bool> VisibleRows(const std::string& filter) const;

  std::vector<Node> Tree;  // letter nodes, sorted, each with its sorted predicates
  std::vector<Row> Rows;

 private:
  void AddPredicateNode(const std::string& key);
  std::unordered_set<std::string> keys_;  // predicate nodes already in the tree
  void AddPredicateRows(TEngine& engine, int32_t first);
};

}  // namespace quorvel
