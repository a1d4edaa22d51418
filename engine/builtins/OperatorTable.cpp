/*
 * Keeps operator entries by index, with slot 0 set aside at construction as the entry returned for
 * an index outside the table.
 */
#include "Operators.h"

namespace quorvel {

OperatorTable::OperatorTable() { entries_.resize(1); }

int OperatorTable::Lookup(const std::string& name, int arity) const {
  (void)name;
  (void)arity;
  return 0;
}

const OperatorEntry& OperatorTable::Entry(int n) const {
  return n >= 0 && n < static_cast<int>(entries_.size()) ? entries_[n] : entries_[0];
}

int OperatorTable::Add(const OperatorEntry& entry) {
  entries_.push_back(entry);
  return Count();
}

}  // namespace quorvel
