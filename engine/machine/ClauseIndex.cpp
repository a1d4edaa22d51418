// Selection of clauses by their first argument: what a clause's head demands of it, and an
// index over long clause chains so that a call with a bound first argument finds its
// clauses without walking the chain.
#include <algorithm>
#include <bit>
#include <cmath>

#include "Engine.h"

namespace quorvel {

namespace {
constexpr int32_t AnyKey = 0, NilKey = 1, ListKey = 2, SeqKey = 3, TupleKey = 4, StringKey = 5, AtomKey = 6,
                  NumberKey = 7, UnorderedKey = 8, StructureKey = 9, NoKey = 10;
// Chains walked further than this by one call get an index.
constexpr int32_t IndexAfterHops = 16;
}  // namespace

TEngine::FirstKey TEngine::ClauseKey(int32_t choiceCell) const {
  int32_t p = ClauseAllocate(choiceCell);
  if (!p) return {};
  Instruction i = ReadInstruction(++p);
  for (int hops = 0; i.op == OP_jump && i.a > p && hops < 4; ++hops) i = ReadInstruction(p = i.a);
  auto inA1 = [&](uint16_t reg, uint16_t selector) { return reg == 1 && selector == 1; };
  switch (i.op) {
    case OP_get_constant: return i.b == 1 ? FirstKey{AtomKey, i.a} : FirstKey{};
    case OP_get_number: return i.b == 1 ? NumberKeyOf(i.a) : FirstKey{};
    case OP_get_structure: return i.b == 1 ? FirstKey{StructureKey, i.a} : FirstKey{};
    case OP_get_nil: return inA1(i.a, i.b) ? FirstKey{NilKey, 0} : FirstKey{};
    case OP_get_list: return inA1(i.a, i.b) ? FirstKey{ListKey, 0} : FirstKey{};
    case OP_get_seq: return inA1(i.a, i.b) ? FirstKey{SeqKey, 0} : FirstKey{};
    case OP_get_tuple: return inA1(i.a, i.b) ? FirstKey{TupleKey, 0} : FirstKey{};
    case OP_get_dstring:
    case OP_get_sstring: return i.b == 1 ? FirstKey{StringKey, 0} : FirstKey{};
    default: return {};
  }
}

// Numbers match by value, so 1 and 1.0 share a key; a value unequal to itself only matches its own entry.
TEngine::FirstKey TEngine::NumberKeyOf(int32_t number) const {
  double v = NumberValue(number);
  if (std::isnan(v)) return {UnorderedKey, number};
  if (v == 0) v = 0;  // -0 equals 0
  return {NumberKey, std::bit_cast<int64_t>(v)};
}

TEngine::FirstKey TEngine::ArgumentKey(Cell first) const {
  switch (first.tag) {
    case ATOM: return {AtomKey, first.value};
    case NUM: return NumberKeyOf(first.value);
    case STR: return {StructureKey, ReadHeap(first.value).tag};
    case NIL: return {NilKey, 0};
    case LIST: return {ListKey, 0};
    case SEQ: return {SeqKey, 0};
    case TUP: return {TupleKey, 0};
    case DSTR:
    case SSTR: return {StringKey, 0};
    default: return {NoKey, 0};
  }
}

bool TEngine::MayMatch(int32_t choiceCell, Cell first) const {
  if (first.tag == 0) return true;  // no arguments
  int32_t p = ClauseAllocate(choiceCell);
  if (!p) return true;
  p = SkipJumps(p + 1, 4, true);
  Instruction i = ReadInstruction(p);
  // the head's tests of bound arguments against constants, functors and list cells, as far as they go
  auto argument = [&](int32_t reg) { return reg == 1 ? first : DerefCell(A[reg]); };
  for (int steps = 0; steps < 8; ++steps, i = ReadInstruction(++p)) {
    Cell c{};
    switch (i.op) {
      case OP_get_variable:
      case OP_unify_variable:
      case OP_unify_value:
      case OP_unify_constant:
      case OP_unify_number:
      case OP_unify_string:
      case OP_unify_end: continue;
      case OP_get_constant:
      case OP_get_number:
      case OP_get_structure:
      case OP_get_dstring:
      case OP_get_sstring: c = argument(i.b); break;
      case OP_get_nil:
      case OP_get_list:
      case OP_get_seq:
      case OP_get_tuple:
        if (i.b != 1) return true;
        c = argument(i.a);
        break;
      default: return true;
    }
    if (c.tag == REF) continue;
    bool may;
    switch (i.op) {
      case OP_get_constant: may = c.tag == ATOM && c.value == i.a; break;
      case OP_get_number: may = c.tag == NUM && SameNumber(c.value, i.a); break;
      case OP_get_structure: may = c.tag == STR && ReadHeap(c.value).tag == i.a; break;
      case OP_get_nil: may = c.tag == NIL; break;
      case OP_get_list: may = c.tag == LIST; break;
      case OP_get_seq: may = c.tag == SEQ; break;
      case OP_get_tuple: may = c.tag == TUP; break;
      default: may = c.tag == DSTR || c.tag == SSTR; break;
    }
    if (!may) return false;
  }
  return true;
}

void TEngine::BuildClauseIndex(int32_t firstCell) {
  auto index = std::make_unique<ClauseIndex>();
  for (int32_t c = firstCell, hops = 0; c > 0 && hops <= GetCodeTop(); ++hops) {
    if (const CellSlot* s = SlotOf(c)) DropIndex(*indexes_[s->index], s->index);
    FirstKey k = ClauseKey(c);
    int32_t position = static_cast<int32_t>(index->cells.size());
    index->cells.push_back(c);
    (k.kind == AnyKey ? index->any : index->buckets[k]).push_back(position);
    Instruction i = ReadInstruction(c);
    if (i.op != OP_try && i.op != OP_retry) break;
    c = i.a;
  }
  int32_t id = static_cast<int32_t>(indexes_.size());
  if (!freeIndexes_.empty()) {
    id = freeIndexes_.back();
    freeIndexes_.pop_back();
  }
  for (int32_t position = 0; position < static_cast<int32_t>(index->cells.size()); ++position) {
    int32_t c = index->cells[position];
    cellSlots_.At(c) = CellSlot{id, position};
    indexedTop_ = std::max(indexedTop_, c);
  }
  if (id == static_cast<int32_t>(indexes_.size())) indexes_.push_back(std::move(index));
  else indexes_[id] = std::move(index);
}

void TEngine::DropIndex(ClauseIndex& index, int32_t id) {
  if (!index.valid) return;
  index = ClauseIndex{};
  index.valid = false;
  freeIndexes_.push_back(id);
}

const TEngine::CellSlot* TEngine::SlotOf(int32_t cell) const {
  if (cell < 1 || cell > indexedTop_) return nullptr;
  const CellSlot* s = cellSlots_.Peek(cell);
  if (!s || s->index < 0 || s->index >= static_cast<int32_t>(indexes_.size())) return nullptr;
  const ClauseIndex& index = *indexes_[s->index];
  if (!index.valid || s->position >= static_cast<int32_t>(index.cells.size()) || index.cells[s->position] != cell)
    return nullptr;
  return s;
}

bool TEngine::IndexedNext(int32_t choiceCell, Cell first, int32_t& next) {
  const CellSlot* s = SlotOf(choiceCell);
  if (!s) return false;
  const ClauseIndex& index = *indexes_[s->index];
  auto after = [&](const std::vector<int32_t>& positions) {
    auto it = std::upper_bound(positions.begin(), positions.end(), s->position);
    return it == positions.end() ? INT32_MAX : *it;
  };
  int32_t position = after(index.any);
  auto bucket = index.buckets.find(ArgumentKey(first));
  if (bucket != index.buckets.end()) position = std::min(position, after(bucket->second));
  next = position == INT32_MAX ? 0 : index.cells[position];
  return true;
}

int32_t TEngine::NextMatching(int32_t choiceCell, Cell first) {
  int32_t next = 0;
  if (first.tag != REF && first.tag != 0 && IndexedNext(choiceCell, first, next)) return next;
  for (int32_t c = choiceCell;;) {
    Instruction i = ReadInstruction(c);
    if (i.op != OP_try && i.op != OP_retry) return 0;  // trust: the last clause
    c = i.a;
    ++ScanHops;
    if (MayMatch(c, first)) return c;
  }
}

void TEngine::IndexLongChain(int32_t firstCell, Cell first) {
  if (ScanHops > IndexAfterHops && first.tag != REF && first.tag != 0 && !SlotOf(firstCell))
    BuildClauseIndex(firstCell);
  ScanHops = 0;
}

// A choice cell of an indexed chain was rewritten: a clause added at the end or the last one
// removed keeps the index, any other change drops it.
void TEngine::CodeRewritten(int32_t address, Instruction i) {
  const CellSlot* s = SlotOf(address);
  if (!s) return;
  ClauseIndex& index = *indexes_[s->index];
  const int32_t last = static_cast<int32_t>(index.cells.size()) - 1;
  const bool chained = i.op == OP_try || i.op == OP_retry;
  if (s->position < last && chained && i.a == index.cells[s->position + 1]) return;
  if (s->position == last && !chained) return;
  if (s->position == last && !SlotOf(i.a) && i.a > address) {
    int32_t id = s->index;
    FirstKey k = ClauseKey(i.a);
    index.cells.push_back(i.a);
    (k.kind == AnyKey ? index.any : index.buckets[k]).push_back(last + 1);
    cellSlots_.At(i.a) = CellSlot{id, last + 1};
    indexedTop_ = std::max(indexedTop_, i.a);
    return;
  }
  if (s->position == last - 1 && !chained) {
    int32_t dropped = index.cells.back();
    FirstKey k = ClauseKey(dropped);
    auto& positions = k.kind == AnyKey ? index.any : index.buckets[k];
    if (!positions.empty() && positions.back() == last) {
      positions.pop_back();
      index.cells.pop_back();
      return;
    }
  }
  DropIndex(index, s->index);
}

void TEngine::DropClauseIndexes() {
  freeIndexes_.clear();
  indexes_.clear();
  // Slots are left as they are: SlotOf checks each against its index, and clearing
  // them after every query that asserted a clause cost more than the query.
  indexedTop_ = 0;
}

}  // namespace quorvel
