/*
 * Holds the table of arithmetic operators and functions, searched by name from the front, and the
 * two engine methods that store its answers per atom and per functor symbol. Reset fills in the
 * predefined entries and Add appends more; both advance the table's stamp when they change it. The
 * atom cache keeps a copy of that stamp and is emptied when the two differ, so entry numbers from
 * an older table do not survive. The functor cache does the same with FunctorOperatorStamp.
 */
#include "OperatorTable.h"

#include <type_traits>

#include "../Text.h"
#include "Engine.h"
#include "InlineArithmetic.h"

namespace quorvel {

OperatorTable::OperatorTable() { Reset(); }

void OperatorTable::Reset() {
  ++stamp_;
  entries_.assign(1, OperatorEntry{});
  // The order fixes the entry numbers: these 8 take 1 to 8 and the functions after them 9 to 19,
  // as the Predefined enum has them. Further predefined entries must go behind those, as the
  // standard operators do with 20 to 29.
  const struct {
    const char* name;
    int16_t arity;
    int32_t precedence;
    char left, right;
  } operators[] = {
      {"+", 2, 500, 'y', 'y'}, {"-", 2, 500, 'y', 'y'}, {"+", 1, 200, 0, 'y'},   {"-", 1, 200, 0, 'y'},
      {"*", 2, 400, 'y', 'y'}, {"/", 2, 400, 'y', 'y'}, {"mod", 2, 300, 'x', 'x'}, {"div", 2, 300, 'x', 'x'},
  };
  for (const auto& o : operators)
    entries_.push_back(OperatorEntry{OperatorEntry::Operator, o.name, o.arity, o.precedence, o.left, o.right});
  for (const char* name : {"sin", "cos", "ln", "exp", "abs", "sqr", "sqrt", "arctan", "floor", "char", "val"})
    entries_.push_back(OperatorEntry{OperatorEntry::Function, name, 1, 300, 'x', 'x'});
  // the standard arithmetic operators beyond the dialect's own
  const std::remove_reference_t<decltype(operators[0])> standard[] = {
      {"//", 2, 400, 'y', 'x'},  {"rem", 2, 400, 'y', 'x'}, {"<<", 2, 400, 'y', 'x'}, {">>", 2, 400, 'y', 'x'},
      {"**", 2, 200, 'x', 'x'},  {"^", 2, 200, 'x', 'y'},   {"/\\", 2, 500, 'y', 'x'}, {"\\/", 2, 500, 'y', 'x'},
      {"xor", 2, 500, 'y', 'x'}, {"\\", 1, 200, 0, 'y'},
  };
  for (const auto& o : standard)
    entries_.push_back(OperatorEntry{OperatorEntry::Operator, o.name, o.arity, o.precedence, o.left, o.right});
  predefined_ = Count();
}

int OperatorTable::Lookup(const std::string& name, int arity) const {
  for (size_t n = 1; n < entries_.size(); ++n) {
    const OperatorEntry& e = entries_[n];
    // The first match wins: with arity 0 the name "-" gives entry 2, the binary one, and arity 1
    // is needed to reach entry 4.
    if ((arity <= 0 || e.arity == arity) && SameIgnoringCase(e.name, name)) return static_cast<int>(n);
  }
  return 0;
}

const OperatorEntry& OperatorTable::Entry(int n) const {
  return n >= 0 && n < static_cast<int>(entries_.size()) ? entries_[n] : entries_[0];
}

int OperatorTable::Add(const OperatorEntry& entry) {
  if (Count() >= MaxEntries) return 0;
  ++stamp_;
  entries_.push_back(entry);
  if (entries_.back().name.size() > MaxNameLength) entries_.back().name.resize(MaxNameLength);
  return Count();
}

// The operator caches (TEngine::OperatorOfAtom and OperatorOfFunctor) fill from here.
int TEngine::LookupAtomOperator(int32_t atom, bool first) {
  const std::string& name = AtomName(atom);
  bool sign = first && name.size() == 1 && (name[0] == '+' || name[0] == '-');
  // One atom can have two answers, unary for a leading sign and otherwise the first entry of its
  // name, hence two cache slots per atom.
  int entry = Operators.Lookup(name, sign ? 1 : 0);
  if (atom <= 0 || atom >= TableLimit) return entry;
  if (atomOperatorStamp_ != AtomStamp() || atomOperatorTable_ != Operators.Stamp()) {
    atomOperators_.clear();
    atomOperatorStamp_ = AtomStamp();
    atomOperatorTable_ = Operators.Stamp();
  }
  // -1 marks a slot not looked up yet, since 0 already means that no operator has the name.
  if (atom >= static_cast<int32_t>(atomOperators_.size())) atomOperators_.resize(atom + 1, {-1, -1});
  atomOperators_[atom][first] = entry;
  return entry;
}

int TEngine::LookupFunctorOperator(int32_t symbol) {
  const int entry = Operators.Lookup(ReadTerm(symbol).name, 0);
  if (symbol <= 0 || symbol >= TableLimit) return entry;
  if (functorOperatorStamp_ != FunctorOperatorStamp()) {
    functorOperators_.clear();
    functorNamed_.clear();
    functorOperatorStamp_ = FunctorOperatorStamp();
  }
  if (symbol >= static_cast<int32_t>(functorOperators_.size())) {
    functorOperators_.resize(symbol + 1, -1);
    functorNamed_.resize(symbol + 1, 0);
  }
  functorOperators_[symbol] = entry;
  functorNamed_[symbol] = IsNamedFunction(ReadTerm(symbol).name, static_cast<size_t>(ArityOf(symbol)));
  return entry;
}

}  // namespace quorvel
