// Selection of clauses by their first argument: what a clause's head demands of it, and an
// index over long clause chains so that a call with a bound first argument finds its
// clauses without walking the chain.
#include <algorithm>
#include <bit>
#include <bitset>
#include <cmath>
#include <limits>

#include "Engine.h"

#include "InlineArithmetic.h"

// Operations marked always_inline are inlined into the run loop (one unit) and stay callable from elsewhere.
#pragma GCC diagnostic ignored "-Wattributes"

namespace quorvel {

namespace {
constexpr int32_t AnyKey = 0, NilKey = 1, ListKey = 2, SeqKey = 3, TupleKey = 4, StringKey = 5, AtomKey = 6,
                  NumberKey = 7, UnorderedKey = 8, StructureKey = 9, NoKey = 10;
// Chains walked further than this by one call get an index.
constexpr int32_t IndexAfterHops = 16;

// The positions, in an index of either argument, of the clauses that demand key k.
template <typename Index, typename Key>
std::vector<int32_t>& PositionsOf(Index& index, const Key& k) {
  return k.kind == AnyKey ? index.any : index.buckets[k];
}
}  // namespace

FirstKey TEngine::ClauseKey(int32_t choiceCell) const {
  int32_t p = ClauseAllocateCode(choiceCell);
  if (!p) return {};
  Instruction i = ReadInstruction(++p);
  for (int hops = 0; i.op == OP_jump && i.a > p && hops < 4; ++hops) i = ReadInstruction(p = i.a);
  switch (HeadStep(i)) {
    case HeadTestB: return i.b == 1 ? TestKey(i.op, i.a) : FirstKey{};
    case HeadTestA: return i.a == 1 ? TestKey(i.op, i.a) : FirstKey{};
    default: return {};
  }
}

FirstKey TEngine::TestKey(uint16_t op, int32_t value) const {
  switch (op) {
    case OP_get_constant: return {AtomKey, value};
    case OP_get_number: return NumberKeyOf(value);
    case OP_get_structure: return {StructureKey, value};
    case OP_get_nil: return {NilKey, 0};
    case OP_get_list: return {ListKey, 0};
    case OP_get_seq: return {SeqKey, 0};
    case OP_get_tuple: return {TupleKey, 0};
    case OP_get_dstring:
    case OP_get_sstring: return {StringKey, 0};
    default: return {};
  }
}

// Numbers match by value, so 1 and 1.0 share a key; a value unequal to itself only matches its own entry.
FirstKey TEngine::NumberKeyOf(int32_t number) const {
  double v = NumberValue(number);
  if (std::isnan(v)) return {UnorderedKey, number};
  if (v == 0) v = 0;  // -0 equals 0
  return {NumberKey, std::bit_cast<int64_t>(v)};
}

FirstKey TEngine::ArgumentKey(Cell first) const {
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

[[gnu::always_inline]] inline bool TEngine::ArgumentMayMatch(uint16_t op, int32_t value, Cell c) const {
  switch (op) {
    case OP_get_constant: return c.tag == ATOM && c.value == value;
    case OP_get_number: return c.tag == NUM && SameNumber(c.value, value);
    case OP_get_structure: return c.tag == STR && ReadHeap(c.value).tag == value;
    case OP_get_nil: return c.tag == NIL;
    case OP_get_list: return c.tag == LIST;
    case OP_get_seq: return c.tag == SEQ;
    case OP_get_tuple: return c.tag == TUP;
    default: return c.tag == DSTR || c.tag == SSTR;
  }
}

[[gnu::always_inline]] inline bool TEngine::MayMatchFilter(const ClauseFilter& f, int32_t choiceCell, Cell first) {
  if (first.tag == 0) return true;  // no arguments
  if (f.count < 0) return MayMatchCode(choiceCell, first);
  for (int32_t k = 0; k < f.count; ++k) {
    const HeadTest& t = f.tests[k];
    Cell c = t.reg == 1 ? first : DerefCell(A[t.reg]);
    if (c.tag != REF && !ArgumentMayMatch(t.op, t.value, c)) return false;
  }
  return true;
}

[[gnu::always_inline]] inline bool TEngine::MayMatch(int32_t choiceCell, Cell first) {
  return first.tag == 0 || MayMatchFilter(FilterOf(choiceCell), choiceCell, first);
}

const ClauseFilter& TEngine::DeriveFilter(int32_t choiceCell) {
  if (choiceCell < 1 || choiceCell >= CodeEnd()) {
    static const ClauseFilter none{};
    return none;
  }
  if (choiceCell >= static_cast<int32_t>(filterSlots_.size()))
    filterSlots_.resize(std::max<size_t>(static_cast<size_t>(choiceCell) + 1, filterSlots_.size() * 2));
  int32_t& slot = filterSlots_[choiceCell];
  if (!slot) {
    filters_.emplace_back();
    slot = static_cast<int32_t>(filters_.size());
  }
  ClauseFilter& f = filters_[slot - 1];
  if (f.stamp == CodeStamp()) return f;
  f = ClauseFilter{};
  f.stamp = CodeStamp();
  f.allocate = ClauseAllocateCode(choiceCell);
  if (Instruction c = ReadInstruction(choiceCell); c.op == OP_try || c.op == OP_retry) f.next = c.a;
  if (!f.allocate) return f;
  int32_t p = SkipJumps(f.allocate + 1, 4, true);
  Instruction i = ReadInstruction(p);
  for (int steps = 0; steps < 8; ++steps, i = ReadInstruction(++p)) {
    int32_t reg;
    switch (HeadStep(i)) {
      case HeadSkip: continue;
      case HeadEnd: return f;
      case HeadTestB: reg = i.b; break;
      default: reg = i.a; break;
    }
    if (f.count == 4 || reg < 0 || reg >= RegisterCount) {
      f.count = -1;
      return f;
    }
    f.tests[f.count++] = HeadTest{i.op, static_cast<uint16_t>(reg), i.a};
  }
  return f;
}

bool TEngine::MayMatchCode(int32_t choiceCell, Cell first) const {
  int32_t p = ClauseAllocateCode(choiceCell);
  if (!p) return true;
  p = SkipJumps(p + 1, 4, true);
  Instruction i = ReadInstruction(p);
  // the head's tests of bound arguments against constants, functors and list cells, as far as they go
  auto argument = [&](int32_t reg) { return reg == 1 ? first : DerefCell(A[reg]); };
  for (int steps = 0; steps < 8; ++steps, i = ReadInstruction(++p)) {
    Cell c{};
    switch (HeadStep(i)) {
      case HeadSkip: continue;
      case HeadEnd: return true;
      case HeadTestB: c = argument(i.b); break;
      default: c = argument(i.a); break;
    }
    if (c.tag != REF && !ArgumentMayMatch(i.op, i.a, c)) return false;
  }
  return true;
}

TEngine::HeadStepKind TEngine::HeadStep(Instruction i) {
  switch (i.op) {
    case OP_get_variable:
    case OP_unify_variable:
    case OP_unify_value:
    case OP_unify_constant:
    case OP_unify_number:
    case OP_unify_string:
    case OP_unify_end: return HeadSkip;
    case OP_get_constant:
    case OP_get_number:
    case OP_get_structure:
    case OP_get_dstring:
    case OP_get_sstring: return HeadTestB;
    case OP_get_nil:
    case OP_get_list:
    case OP_get_seq:
    case OP_get_tuple: return i.b == 1 ? HeadTestA : HeadEnd;
    default: return HeadEnd;
  }
}


// Clauses of a long chain by their heads' second argument, made when its first cell is called with
// A1 unbound and A2 bound; the filters of its cells point to it until the code changes.
bool TEngine::SecondIndexedNext(int32_t choiceCell, Cell first, Cell second, int32_t& next) {
  if (secondIndexesStamp_ != CodeStamp()) {
    secondIndexes_.clear();
    secondIndexesStamp_ = CodeStamp();
  }
  const ClauseFilter* f = &FilterOf(choiceCell);
  if (f->chain == 0) {
    if (choiceCell < 1 || choiceCell >= CodeEnd() || ReadInstruction(choiceCell).op != OP_try) return false;
    SecondIndex index;
    for (int32_t c = choiceCell; c; c = FilterOf(c).next) {
      if (c < 1 || c >= CodeEnd() || static_cast<int32_t>(index.cells.size()) > GetCodeTop()) return false;
      const ClauseFilter& g = FilterOf(c);
      FirstKey key{};
      int32_t tests = 0, others = 0;
      for (int32_t t = 0; t < g.count; ++t) {
        if (g.tests[t].reg == 2) ++tests, key = TestKey(g.tests[t].op, g.tests[t].value);
        else if (g.tests[t].reg != 1) ++others;
      }
      if (g.count < 0 || tests != 1) key = {};
      index.keyOnly.push_back(key.kind != AnyKey && key.kind != StringKey && key.kind != UnorderedKey && !others);
      PositionsOf(index, key).push_back(static_cast<int32_t>(index.cells.size()));
      index.cells.push_back(c);
      index.keys.push_back(key);
    }
    if (index.cells.size() <= SwitchClauses) return false;  // short chains go by their switch
    const int32_t n = static_cast<int32_t>(index.cells.size());
    index.nextSame.assign(n, INT32_MAX);
    {
      // walking back, the nearest later position of each key and of the catch-all clauses
      std::unordered_map<FirstKey, int32_t, FirstKeyHash> later;
      int32_t laterAny = INT32_MAX;
      for (int32_t k = n - 1; k >= 0; --k) {
        const FirstKey& key = index.keys[k];
        if (key.kind == AnyKey) {
          laterAny = k;
          continue;
        }
        auto [it, fresh] = later.try_emplace(key, INT32_MAX);
        index.nextSame[k] = std::min(it->second, laterAny);
        it->second = k;
      }
    }
    secondIndexes_.push_back(std::move(index));
    const SecondIndex& made = secondIndexes_.back();
    const int32_t id = static_cast<int32_t>(secondIndexes_.size());
    for (int32_t k = 0; k < static_cast<int32_t>(made.cells.size()); ++k) {
      ClauseFilter& g = filters_[filterSlots_[made.cells[k]] - 1];
      g.chain = -id;
      g.position = k;
      // what NextSameKey would find from here (RetryClauses reads it without the index)
      const FirstKey& key = made.keys[k];
      g.secondKind = key.kind;
      g.secondValue = key.value;
      const int32_t later = made.nextSame[k];
      g.sameNext = later == INT32_MAX                                ? 0
                   : made.keyOnly[later] && made.keys[later] == key ? made.cells[later]
                                                                     : -1;
    }
    f = &FilterOf(choiceCell);
  }
  if (f->chain >= 0) return false;
  const SecondIndex& index = secondIndexes_[-f->chain - 1];
  int32_t position = f->position;
  if (position >= static_cast<int32_t>(index.cells.size()) || index.cells[position] != choiceCell) return false;
  const FirstKey wanted = ArgumentKey(second);
  auto bucket = index.buckets.end();
  bool searched = false;
  auto after = [&](const std::vector<int32_t>& positions) {
    auto it = std::upper_bound(positions.begin(), positions.end(), position);
    return it == positions.end() ? INT32_MAX : *it;
  };
  for (;;) {
    if (wanted.kind != AnyKey && index.keys[position] == wanted) {
      position = index.nextSame[position];
    } else {
      if (!searched) bucket = index.buckets.find(wanted), searched = true;
      position = std::min(after(index.any), bucket != index.buckets.end() ? after(bucket->second) : INT32_MAX);
    }
    if (position == INT32_MAX) {
      next = 0;
      return true;
    }
    const int32_t c = index.cells[position];
    const bool keyed = first.tag == REF && index.keyOnly[position] && index.keys[position] == wanted;
    if (keyed || MayMatchFilter(FilterOf(c), c, first)) {
      next = c;
      return true;
    }
  }
}

// SecondIndexedNext's first step, for a retry with A1 unbound from a clause of the wanted key: the
// next clause of that key when it needs no further test, or none left (false: ask SecondIndexedNext).
[[gnu::always_inline]] inline bool TEngine::NextSameKey(int32_t choiceCell, Cell second, int32_t& next) {
  if (secondIndexesStamp_ != CodeStamp()) return false;
  const ClauseFilter& f = FilterOf(choiceCell);
  if (f.chain >= 0) return false;
  const SecondIndex& index = secondIndexes_[-f.chain - 1];
  const int32_t position = f.position;
  if (position >= static_cast<int32_t>(index.cells.size()) || index.cells[position] != choiceCell) return false;
  const FirstKey wanted = ArgumentKey(second);
  if (wanted.kind == AnyKey || !(index.keys[position] == wanted)) return false;
  const int32_t later = index.nextSame[position];
  if (later == INT32_MAX) {
    next = 0;
    return true;
  }
  if (!index.keyOnly[later] || !(index.keys[later] == wanted)) return false;
  next = index.cells[later];
  return true;
}

[[gnu::always_inline]] inline int32_t TEngine::NextMatching(int32_t choiceCell, Cell first, int32_t arity) {
  int32_t next = 0;
  if (choiceCell <= indexedTop_ && first.tag != REF && first.tag != 0 && IndexedNext(choiceCell, first, next))
    return next;
  if (first.tag == REF && arity >= 2) {
    const Cell second = DerefCell(A[2]);
    if (second.tag != REF && (NextSameKey(choiceCell, second, next) || SecondIndexedNext(choiceCell, first, second, next)))
      return next;
  }
  for (int32_t c = FilterOf(choiceCell).next; c;) {  // none after a trust: the last clause
    ++ScanHops;
    const ClauseFilter& f = FilterOf(c);
    if (MayMatchFilter(f, c, first)) return c;
    c = f.next;
  }
  return 0;
}

[[gnu::always_inline]] inline const ChainSwitch* TEngine::SwitchOf(int32_t cell, const ClauseFilter& f,
                                                                          int32_t& position) {
  if (f.chain > 0) {
    const ChainSwitch& sw = switches_[f.chain - 1];
    position = f.position;
    return sw.cells[position] == cell ? &sw : nullptr;
  }
  position = 0;
  // a cell of a second-argument index is in a chain too long for a switch
  return f.switched || f.chain < 0 ? nullptr : BuildSwitch(cell);
}

bool TEngine::CutsFirst(int32_t entry, uint32_t& a1Tags, uint32_t& unbound) const {
  int32_t p = SkipJumps(entry, 3);
  a1Tags = 0;
  unbound = 0;
  if (ReadInstruction(p).op != OP_allocate) return false;
  // How the unify instructions after a get run: reading the first argument's term (where only
  // unify_variable cannot fail), or building (where nothing fails).
  enum { NoTerm, Reading, Building } mode = NoTerm;
  std::bitset<RegisterCount> fresh;  // X registers holding variables made while building
  // A get of argument register r (selector 1) or X register r (2): false when it may fail.
  auto get = [&](int32_t r, int32_t selector) -> bool {
    if (r < 1 || r >= RegisterCount) return false;
    if (selector == VariableRegisters) {
      mode = Building;
      return fresh[r];
    }
    if (selector != ArgumentRegisters) return false;
    if (r == 1) {
      if (a1Tags) return false;
      mode = Reading;
      return true;
    }
    if (r >= 32) return false;
    unbound |= 1u << r;
    mode = Building;
    return true;
  };
  for (int32_t steps = 0; steps < 64 && p > 0 && p < CodeEnd(); ++steps) {
    const Instruction i = ReadInstruction(++p);
    bool ok = true;
    switch (i.op) {
      case OP_jump:
        if (i.a <= p) return false;
        p = i.a - 1;
        break;
      case OP_get_variable: mode = NoTerm; break;
      case OP_get_constant:
      case OP_get_number:
      case OP_get_structure:
        ok = get(i.b, ArgumentRegisters);
        if (ok && i.b == 1) a1Tags = 1u << (i.op == OP_get_constant ? ATOM : i.op == OP_get_number ? NUM : STR);
        break;
      case OP_get_list:
      case OP_get_nil:
        ok = get(i.a, i.b);
        if (ok && i.a == 1 && i.b == ArgumentRegisters) a1Tags = 1u << (i.op == OP_get_list ? LIST : NIL);
        break;
      case OP_get_structure_x: ok = get(i.b, VariableRegisters); break;
      case OP_unify_variable:
        if (mode == NoTerm || i.a < 1 || i.a >= RegisterCount) return false;
        fresh[i.a] = mode == Building;
        break;
      case OP_unify_value:
      case OP_unify_constant:
      case OP_unify_number:
      case OP_unify_string:
      case OP_unify_end: ok = mode == Building; break;
      case OP_cut: return true;
      default: return false;
    }
    if (!ok) return false;
  }
  return false;
}

// Clauses after position k.
static uint64_t After(int32_t k) { return ~((uint64_t{2} << k) - 1); }

bool TEngine::DeriveGuard(int32_t entry, ClauseGuard& guard) const {
  guard = ClauseGuard{};
  int32_t p = SkipJumps(entry, 3);
  if (ReadInstruction(p).op != OP_allocate) return false;
  std::array<int32_t, RegisterCount> argument{};  // by X register: the argument register it names, or 0
  std::bitset<RegisterCount> named;               // argument registers named so far
  bool head = true;
  guard.headCannotFail = true;
  ClauseGuard::Operand operand[3];  // what the guard has put in A1 and A2
  bool set[3] = {};
  // The comparisons made so far are the guard when anything but a comparison follows them: its
  // failure is still the clause's (a cut right after them also lets a guard that holds decide).
  auto endsHere = [&] { return guard.count > 0; };
  for (int32_t steps = 0; steps < 64 && p > 0 && p < CodeEnd(); ++steps) {
    const Instruction i = ReadInstruction(++p);
    switch (i.op) {
      case OP_jump:
        if (i.a <= p) return false;
        p = i.a - 1;
        continue;
      case OP_cut:
      case OP_cut_local:
        guard.cuts = !head && !set[1] && !set[2];
        return guard.count > 0 && !head;
      case OP_put_value:
      case OP_put_number:
        if (i.b != 1 && i.b != 2) return endsHere();
        head = false;
        if (i.op == OP_put_number) {
          operand[i.b] = ClauseGuard::Operand{0, i.a};
        } else {
          if (i.a < 1 || i.a >= RegisterCount || !argument[i.a]) return endsHere();
          operand[i.b] = ClauseGuard::Operand{argument[i.a], 0};
        }
        set[i.b] = true;
        continue;
      case OP_call_builtin: {
        if (i.b != 2 || !set[1] || !set[2] || guard.count == ClauseGuard::MostTests) return endsHere();
        const uint8_t kind = static_cast<uint32_t>(i.a) < 256 ? inlineBuiltins_[i.a] : 0;
        if (kind < static_cast<uint8_t>(InlineBuiltinKind::Less) ||
            kind > static_cast<uint8_t>(InlineBuiltinKind::GreaterOrEqual))
          return endsHere();
        guard.tests[guard.count++] = ClauseGuard::Test{kind, operand[1], operand[2]};
        set[1] = set[2] = false;
        continue;
      }
      default: break;
    }
    if (!head) return endsHere();  // after the first comparison's arguments, only comparisons and the cut
    if (i.op == OP_get_variable && i.a >= 1 && i.a < RegisterCount && i.b >= 1 && i.b < RegisterCount &&
        !argument[i.a] && !named[i.b]) {
      argument[i.a] = i.b;
      named[i.b] = true;
      continue;
    }
    // any other head instruction: the guard still decides when it fails; its variables are not named here
    if (HeadStep(i) == HeadEnd && i.op != OP_get_variable && i.op != OP_get_value) return false;
    guard.headCannotFail = false;
    if ((i.op == OP_get_variable || i.op == OP_unify_variable) && i.a >= 1 && i.a < RegisterCount) argument[i.a] = 0;
  }
  return false;
}

int TEngine::GuardOutcome(const ClauseGuard& guard) const {
  auto operand = [this](const ClauseGuard::Operand& o) {
    return o.reg ? DerefCell(A[o.reg]) : Cell{NUM, o.number};
  };
  for (int t = 0; t < guard.count; ++t) {
    const ClauseGuard::Test& test = guard.tests[t];
    const Cell x = operand(test.x), y = operand(test.y);
    if (x.tag != NUM || y.tag != NUM) return -1;
    const auto kind = static_cast<InlineBuiltinKind>(test.kind);
    // two integers of the inline range keep their order in their inline forms (the encoding only shifts them)
    const int32_t ix = InlineForm(x.value), iy = InlineForm(y.value);
    const bool holds = ix < 0 && iy < 0 ? NumbersCompare(kind, ix, iy)
                                        : NumbersCompare(kind, NumberValue(x.value), NumberValue(y.value));
    if (!holds) return 0;
  }
  return 1;
}

// Whether clause selection may decide guards now: the query's frame limit is set, no built-in is
// compiling, and the comparisons' heap cells, which would go with the clause, have room.
bool TEngine::GuardsDecidable() const {
  return FrameLimitSet && !BuiltinCompiling && H + 2 * ClauseGuard::MostTests + 2 < Limits.heap;
}

[[gnu::noinline]] TEngine::GuardStep TEngine::PassGuards(const ChainSwitch& sw, uint64_t& candidates, int32_t& k,
                                                        Cell first) {
  if (!GuardsDecidable()) return GuardStep::Choose;
  while (sw.guarded >> k & 1) {
    const int outcome = GuardOutcome(sw.guards[k]);
    if (outcome < 0) break;
    if (outcome > 0) return sw.guards[k].headCannotFail ? GuardStep::Enter : GuardStep::Choose;
    candidates &= After(k);
    if ((k = PickClause(sw, candidates, first)) < 0) return GuardStep::NoClause;
  }
  return GuardStep::Choose;
}

[[gnu::noinline]] int32_t TEngine::PassScreened(const ChainSwitch& sw, uint64_t candidates, int32_t next, Cell first) {
  if (!GuardsDecidable()) return next;
  while (next >= 0 && (sw.screened >> next & 1) && GuardOutcome(sw.guards[next]) == 0)
    next = PickClause(sw, candidates & After(next), first);
  return next;
}

// (inlined into the call's clause selection: out of line, its call and the registers kept around it
// cost more than it does)
[[gnu::always_inline]] inline int32_t TEngine::NumberEntry(const ClauseFilter& filter, int32_t number) const {
  int32_t j;
  if (const int32_t form = InlineForm(number); form < 0) {
    // an integer of the inline range equals a value exactly when their inline forms are equal
    if (form != filter.numberForms[0] && form != filter.numberForms[1]) return filter.otherNumber;
    j = form == filter.numberForms[0] ? 0 : 1;
  } else {
    const double v = NumberValue(number);
    if (v != filter.numbers[0] && v != filter.numbers[1]) return filter.otherNumber;
    j = v == filter.numbers[0] ? 0 : 1;
  }
  return FrameLimitSet ? filter.numberEntry[j] : 0;
}

[[gnu::noinline]] bool TEngine::CutFirstNeedsNoChoice(const ChainSwitch& sw, int32_t k, Cell first) const {
  if (first.tag == REF || !FrameLimitSet) return false;
  uint32_t registers = sw.unboundArgs[k];
  int32_t seen[8];
  int count = 0;
  for (; registers; registers &= registers - 1) {
    const Cell& c = A[std::countr_zero(registers)];
    if (c.tag != REF || count == 8) return false;
    const int32_t d = Deref(c.value);
    if (ReadHeap(d).tag != REF) return false;
    for (int j = 0; j < count; ++j)
      if (seen[j] == d) return false;
    seen[count++] = d;
  }
  return true;
}

const ChainSwitch* TEngine::BuildSwitch(int32_t cell) {
  if (cell < 1 || cell >= CodeEnd()) return nullptr;
  if (ReadInstruction(cell).op != OP_try) {
    // a later cell of a chain that has no switch (a long one): its retries need not ask again while the
    // code stands (its filter, which SwitchOf was given, is derived again when the code changes)
    if (cell < static_cast<int32_t>(filterSlots_.size()) && filterSlots_[cell])
      filters_[filterSlots_[cell] - 1].switched = -1;
    return nullptr;
  }
  if (switchesStamp_ != CodeStamp()) {
    switches_.clear();
    headPrograms_.clear();
    switchesStamp_ = CodeStamp();
  }
  int32_t cells[SwitchClauses];
  int32_t n = 0;
  for (int32_t c = cell; c; c = FilterOf(c).next) {
    if (n == SwitchClauses || c < 1 || c >= CodeEnd()) {
      filters_[filterSlots_[cell] - 1].switched = -1;
      return nullptr;
    }
    cells[n++] = c;
  }
  // made in its place: a switch is large, and code that changes often (assert, retract) makes them again
  ChainSwitch& sw = switches_.emplace_back();
  sw.count = n;
  sw.heads = static_cast<int32_t>(headPrograms_.size());
  headPrograms_.resize(headPrograms_.size() + n);
  for (int32_t k = 0; k < n; ++k) {
    const ClauseFilter& f = FilterOf(cells[k]);
    const uint64_t bit = uint64_t{1} << k;
    sw.cells[k] = cells[k];
    // the clause's filter keeps the tests that the switch does not make itself
    ClauseFilter& others = sw.filters[k];
    others = f;
    if (f.count >= 0) others.count = 0;
    uint32_t tags = (1u << FirstSymbol) - 1;
    if (f.count < 0) sw.otherTests |= bit;
    for (int32_t t = 0; t < f.count; ++t) {
      const HeadTest& test = f.tests[t];
      if (test.reg != 1) {
        sw.otherTests |= bit;
        others.tests[others.count++] = test;
        continue;
      }
      uint32_t allowed;
      bool byValue = false;
      switch (test.op) {
        case OP_get_nil: allowed = 1u << NIL; break;
        case OP_get_list: allowed = 1u << LIST; break;
        case OP_get_seq: allowed = 1u << SEQ; break;
        case OP_get_tuple: allowed = 1u << TUP; break;
        case OP_get_constant: allowed = 1u << ATOM, byValue = true; break;
        case OP_get_number: allowed = 1u << NUM, byValue = true; break;
        case OP_get_structure: allowed = 1u << STR, byValue = true; break;
        default: allowed = 1u << DSTR | 1u << SSTR; break;
      }
      tags &= allowed | 1u << REF | 1u;
      if (!byValue) continue;
      if (sw.valueTest & bit) {
        sw.otherTests |= bit;
        others.tests[others.count++] = test;
      } else {
        sw.valueTest |= bit;
        sw.op[k] = test.op;
        sw.value[k] = test.value;
        if (test.op == OP_get_number) {
          sw.number[k] = NumberValue(test.value);
          sw.AddNumber(sw.number[k], bit);
          sw.numbered |= bit;
        }
        if (test.op == OP_get_constant || test.op == OP_get_structure) {
          const int32_t tag = test.op == OP_get_constant ? ATOM : STR;
          int32_t slot = ChainSwitch::Slot(tag, test.value);
          while (sw.values[slot].tag && (sw.values[slot].tag != tag || sw.values[slot].value != test.value))
            slot = (slot + 1) % ChainSwitch::ValueSlots;
          sw.values[slot] = {tag, test.value, sw.values[slot].clauses | bit};
          sw.hashed |= bit;
        }
      }
    }
    for (int32_t tag = 0; tag < FirstSymbol; ++tag)
      if (tags >> tag & 1) sw.byTag[tag] |= bit;
    if (DeriveHeadProgram(cells[k] + 1, headPrograms_[sw.heads + k])) sw.crossTested |= bit;
    if (f.count >= 0 && others.count == 1 && others.tests[0].reg == 2) {
      const uint16_t op = others.tests[0].op;
      if (op == OP_get_nil || op == OP_get_list || op == OP_get_seq || op == OP_get_tuple) {
        sw.secondTagged |= bit;
        for (int32_t tag = 0; tag < FirstSymbol; ++tag)
          if (tag == REF || ArgumentMayMatch(op, 0, Cell{tag, 0})) sw.bySecondTag[tag] |= bit;
      }
    }
    if (DeriveGuard(cells[k] + 1, sw.guards[k])) {
      sw.screened |= bit;
      if (sw.guards[k].cuts) sw.guarded |= bit;
    }
    // the switch must make the clause's test of A1 itself (by value in PickClause, or by tag), and no other
    if (uint32_t a1Tags; CutsFirst(cells[k] + 1, a1Tags, sw.unboundArgs[k])) {
      const bool valueTested = (a1Tags & (1u << ATOM | 1u << NUM | 1u << STR)) != 0;
      if (valueTested == ((sw.valueTest & bit) != 0) && (a1Tags == 0 || a1Tags == (tags & ~(1u << REF | 1u))))
        sw.cutFirst |= bit;
    }
  }
  const int32_t id = static_cast<int32_t>(switches_.size());
  for (int32_t k = 0; k < n; ++k) {
    ClauseFilter& f = filters_[filterSlots_[cells[k]] - 1];
    f.chain = id;
    f.position = k;
    for (int32_t tag = 0; tag < FirstSymbol; ++tag) {
      const uint64_t from = sw.byTag[tag] & ~((uint64_t{1} << k) - 1);
      f.only[tag] = std::popcount(from) == 1 ? cells[std::countr_zero(from)] + 1 : 0;
    }
    // a number that passes none of the number tests from here on leaves the clauses without one
    const uint64_t numberFrom = sw.byTag[NUM] & ~((uint64_t{1} << k) - 1);
    const uint64_t tested = numberFrom & sw.numbered, untested = numberFrom & ~sw.numbered;
    f.otherNumber = 0;
    if (!f.only[NUM] && std::popcount(tested) <= 2 && std::popcount(untested) == 1) {
      f.otherNumber = cells[std::countr_zero(untested)] + 1;
      f.numbers[0] = f.numbers[1] = std::numeric_limits<double>::quiet_NaN();
      f.numberEntry[0] = f.numberEntry[1] = 0;
      int32_t n = 0;
      for (uint64_t t = tested; t; t &= t - 1) {
        const int32_t j = std::countr_zero(t);
        f.numbers[n] = sw.number[j];
        // (an equal number's candidates are this clause and the untested one, and no other when the two
        // numbers differ)
        const uint64_t bit = uint64_t{1} << j;
        if (j < std::countr_zero(untested) && (sw.cutFirst & bit) && !(sw.otherTests & bit) && !(sw.guarded & bit) &&
            sw.unboundArgs[j] == 0)
          f.numberEntry[n] = cells[j] + 1;
        ++n;
      }
      if (n == 2 && !(f.numbers[0] != f.numbers[1])) f.numberEntry[0] = f.numberEntry[1] = 0;
      for (int j = 0; j < 2; ++j) f.numberForms[j] = InlineFormOf(f.numbers[j]);
    }
  }
  filters_[filterSlots_[cell] - 1].switched = 1;
  return &switches_.back();
}

// The first of the candidate clauses (a bit set by chain position) that may match, or -1.
[[gnu::always_inline]] inline int32_t TEngine::PickClause(const ChainSwitch& sw, uint64_t candidates, Cell first) {
  if (first.tag == 0) return candidates ? std::countr_zero(candidates) : -1;
  uint64_t otherTests = sw.otherTests;
  if (candidates & sw.secondTagged) {
    // (MayMatchFilter's test of A2, made for all of them at once)
    if (const Cell second = DerefCell(A[2]); second.tag >= 0 && second.tag < FirstSymbol) {
      candidates &= ~sw.secondTagged | sw.bySecondTag[second.tag];
      otherTests &= ~sw.secondTagged;
    }
  }
  while (candidates) {
    const int32_t k = std::countr_zero(candidates);
    candidates &= candidates - 1;
    if (first.tag != REF && (sw.valueTest >> k & 1)) {
      // numbers match by value (SameNumber), with the test's value read when the switch was made
      bool may;
      if (sw.op[k] == OP_get_number)
        may = first.tag == NUM && (first.value == sw.value[k] || NumberValue(first.value) == sw.number[k]);
      else
        may = ArgumentMayMatch(sw.op[k], sw.value[k], first);
      if (!may) continue;
    }
    if ((otherTests >> k & 1) && !MayMatchFilter(sw.filters[k], sw.cells[k], first)) continue;
    return k;
  }
  return -1;
}

// The candidates of a switch for the first argument's tag from position on, without the clauses
// whose atom or functor test it fails.
template <typename Switch>
[[gnu::always_inline]] inline uint64_t Candidates(const Switch& sw, uint64_t from, Cell first, const TMachineStore& store) {
  uint64_t candidates = sw.byTag[first.tag] & from;
  if ((first.tag == ATOM || first.tag == STR) && (candidates & sw.hashed))
    candidates &= ~sw.hashed | sw.Passing(first.tag, first.tag == ATOM ? first.value : store.ReadHeap(first.value).tag);
  else if (first.tag == NUM && (candidates & sw.numbered))
    candidates &= ~sw.numbered | sw.NumberPassing(store.NumberValue(first.value));
  return candidates;
}


[[gnu::always_inline]] int32_t TEngine::TryClauses(const ClauseFilter& filter) {
  Cell first = CallArity >= 1 ? DerefCell(A[1]) : Cell{};
  // the one clause left is entered with no choice point; its head makes any further tests
  auto enterOnly = [this](int32_t allocate) {
    CallArity = 0;
    FreshChoicePoint = false;
    P = allocate;
    return allocate;
  };
  auto fail = [this] {
    Fail();
    return 0;
  };
  if (first.tag < FirstSymbol && filter.only[first.tag]) return enterOnly(filter.only[first.tag]);
  // (as the switch's candidates would leave it: a number test passes on an equal value, never on NaN)
  if (first.tag == NUM && filter.otherNumber)
    if (const int32_t entry = NumberEntry(filter, first.value)) return enterOnly(entry);
  int32_t position;
  const ChainSwitch* sw = first.tag < FirstSymbol ? SwitchOf(P, filter, position) : nullptr;
  if (sw) {
    uint64_t candidates = Candidates(*sw, ~((uint64_t{1} << position) - 1), first, *this);
    if ((candidates & (candidates - 1)) == 0)
      return candidates ? enterOnly(sw->cells[std::countr_zero(candidates)] + 1) : fail();
    int32_t k = PickClause(*sw, candidates, first);
    if (k < 0) return fail();
    if (sw->guarded >> k & 1) {
      // a guard decided here on plain numbers: no choice point for what the clause would do up to its cut
      const GuardStep step = PassGuards(*sw, candidates, k, first);
      if (step == GuardStep::Enter) return enterOnly(sw->cells[k] + 1);
      if (step == GuardStep::NoClause) return fail();
    }
    // (PickClause has checked the first argument against the clause's test of it)
    if ((sw->cutFirst >> k & 1) && CutFirstNeedsNoChoice(*sw, k, first)) return enterOnly(sw->cells[k] + 1);
    // the candidate after clause j that a choice point would try, or -1
    auto after = [&](int32_t j) __attribute__((always_inline)) {
      const int32_t c = PickClause(*sw, candidates & After(j), first);
      if (c >= 0 && (sw->screened >> c & 1)) [[unlikely]]
        return PassScreened(*sw, candidates, c, first);
      return c;
    };
    int32_t next = after(k);
    if (next < 0) return enterOnly(sw->cells[k] + 1);
    // A clause whose head is certain to fail is passed over as its failure would pass it: the next
    // clause is entered as a retry of the choice point would enter it, with the choice point for the
    // clauses after it (or none, as a trust leaves), and the machine as that choice point restores it.
    if ((sw->crossTested >> k & 1) && PassesOver(*sw, k)) {
      do {
        k = next;
        next = after(k);
      } while (next >= 0 && (sw->crossTested >> k & 1) && PassesOver(*sw, k));
      tidied_.top = -1;
      if (next < 0) {
        if (!FrameLimitSet) {  // as the choice point would have set it
          QueryFrameLimit = E == 0 ? 1 : FrameTop();
          FrameLimitSet = true;
        }
        HB = std::max(ChoiceHeap(B), TopMarkHeap());
        return enterOnly(sw->cells[k] + 1);
      }
    }
    Try(sw->cells[next], false, KeptRegisters());
    P = sw->cells[k] + 1;
    return 0;
  }
  int32_t clause = P;
  ScanHops = 0;
  if (!MayMatch(clause, first) && !(clause = NextMatching(clause, first, CallArity))) {
    IndexLongChain(P, first);
    return fail();
  }
  int32_t next = NextMatching(clause, first, CallArity);
  IndexLongChain(P, first);
  if (!next) return enterOnly(clause + 1);
  Try(next, false, KeptRegisters());
  P = clause + 1;
  return 0;
}

// (inlined into the run loop's retry: called, its call and saved registers were a tenth of a retry)
[[gnu::always_inline]] void TEngine::RetryClauses(const ClauseFilter& filter) {
  int32_t n = ReadFrame(B).tag;
  FreshChoicePoint = true;
  RestoreChoicePoint(false, 0, n);
  const Cell first = n >= 1 ? DerefCell(A[1]) : Cell{};
  int32_t position, next;
  // whether a bound second argument has the key that the clause demands of it: ArgumentKey's keys
  // for these tags, without its call (numbers and others: the index is asked). NextSameKey decides
  // the same from the index for a call's first selection. Keep these apart: reading the filter there
  // too gives the run loop, where it is inlined, fewer dispatch sites, and it runs slower.
  auto sameKey = [&filter](Cell second) {
    switch (second.tag) {
      case ATOM: return filter.secondKind == AtomKey && filter.secondValue == second.value;
      case NIL: return filter.secondKind == NilKey;
      case LIST: return filter.secondKind == ListKey;
      default: return false;
    }
  };
  Cell second;
  if (filter.chain < 0 && filter.secondKind != 0 && filter.sameNext >= 0 && first.tag == REF && n >= 2 &&
      (second = DerefCell(A[2])).tag != REF && sameKey(second) && secondIndexesStamp_ == CodeStamp()) {
    // a retry along a second-argument index from a clause of the wanted key (NextSameKey's first step)
    next = filter.sameNext;
  } else if (const ChainSwitch* sw = first.tag < FirstSymbol ? SwitchOf(P, filter, position) : nullptr) {
    const uint64_t candidates = Candidates(*sw, After(position), first, *this);
    int32_t k = PickClause(*sw, candidates, first);
    if (k >= 0 && (sw->screened >> k & 1)) k = PassScreened(*sw, candidates, k, first);
    next = k >= 0 ? sw->cells[k] : 0;
  } else {
    next = NextMatching(P, first, n);
  }
  if (next) {
    WriteFrame(B + 4, Cell{next, 0});
    HB = std::max(H, TopMarkHeap());
  } else {
    FreshChoicePoint = false;
    B = ReadFrame(B + 3).tag;
    HB = std::max(ChoiceHeap(B), TopMarkHeap());
  }
  ++P;
}

void TEngine::BuildClauseIndex(int32_t firstCell) {
  auto index = std::make_unique<ClauseIndex>();
  for (int32_t c = firstCell, hops = 0; c > 0 && hops <= GetCodeTop(); ++hops) {
    if (const CellSlot* s = SlotOf(c)) DropIndex(*indexes_[s->index], s->index);
    FirstKey k = ClauseKey(c);
    int32_t position = static_cast<int32_t>(index->cells.size());
    index->cells.push_back(c);
    PositionsOf(*index, k).push_back(position);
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

const CellSlot* TEngine::SlotOf(int32_t cell) const {
  if (cell < 1 || cell > indexedTop_) return nullptr;
  const CellSlot* s = cellSlots_.Peek(cell);
  if (!s || s->index < 0 || s->index >= static_cast<int32_t>(indexes_.size())) return nullptr;
  const ClauseIndex& index = *indexes_[s->index];
  if (!index.valid || s->position < index.front || s->position > index.Last() || index.At(s->position) != cell)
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
  next = position == INT32_MAX ? 0 : index.At(position);
  return true;
}


void TEngine::IndexLongChain(int32_t firstCell, Cell first) {
  if (ScanHops > IndexAfterHops && first.tag != REF && first.tag != 0 && !SlotOf(firstCell))
    BuildClauseIndex(firstCell);
  ScanHops = 0;
}

// A choice cell of an indexed chain was rewritten: a clause added at the end, the first or
// the last one removed, or the last moved to the front (asserta adds at the end, then moves)
// keeps the index; any other change drops it.
void TEngine::CodeRewritten(int32_t address, Instruction i) {
  if (address == expectedRewrite_.cell) {
    const bool expected = (i.op == OP_try || i.op == OP_retry) && i.a == expectedRewrite_.next;
    expectedRewrite_ = {};
    if (expected) return;
  }
  const CellSlot* s = SlotOf(address);
  if (!s) return;
  ClauseIndex& index = *indexes_[s->index];
  const int32_t last = index.Last();
  const bool chained = i.op == OP_try || i.op == OP_retry;
  if (s->position < last && chained && i.a == index.At(s->position + 1)) return;
  const CellSlot* front = s->position == last && i.op == OP_try && last > index.front ? SlotOf(i.a) : nullptr;
  if (front && front->index == s->index && front->position == index.front) {
    auto& positions = PositionsOf(index, ClauseKey(address));
    if (!positions.empty() && positions.back() == last) {
      const int32_t id = s->index, position = index.front - 1;
      positions.pop_back();
      index.PopBack();
      positions.insert(positions.begin(), position);
      index.cells.push_front(address);
      index.front = position;
      cellSlots_.At(address) = CellSlot{id, position};
      return;
    }
  }
  if (s->position == last && !chained) return;
  if (s->position == last && !SlotOf(i.a) && i.a > address) {
    int32_t id = s->index;
    index.cells.push_back(i.a);
    PositionsOf(index, ClauseKey(i.a)).push_back(last + 1);
    cellSlots_.At(i.a) = CellSlot{id, last + 1};
    indexedTop_ = std::max(indexedTop_, i.a);
    return;
  }
  if (s->position == last - 1 && !chained) {
    auto& positions = PositionsOf(index, ClauseKey(index.cells.back()));
    if (!positions.empty() && positions.back() == last) {
      positions.pop_back();
      index.PopBack();
      return;
    }
  }
  DropIndex(index, s->index);
}

void TEngine::ClauseLeavesIndex(int32_t removed, int32_t previous, int32_t following) {
  expectedRewrite_ = {};
  const CellSlot* s = SlotOf(removed);
  if (!s) return;
  const int32_t id = s->index, q = s->position;
  ClauseIndex& index = *indexes_[id];
  const CellSlot* after = following ? SlotOf(following) : nullptr;
  auto& positions = PositionsOf(index, ClauseKey(removed));
  const auto at = std::lower_bound(positions.begin(), positions.end(), q);
  const bool listed = at != positions.end() && *at == q;
  if (!previous) {
    // The first clause: its choice cell goes on to stand for the second clause, whose own cell
    // is left out. The second keeps its position and key, and the gaps before it go.
    const Instruction second = ReadInstruction(following);
    if (!listed || q != index.front || !after || after->index != id || after->position <= q ||
        (second.op != OP_try && second.op != OP_retry)) {
      DropIndex(index, id);
      return;
    }
    const int32_t p = after->position;
    positions.erase(at);
    while (index.front < p) {
      index.cells.pop_front();
      ++index.front;
    }
    index.hashedFront = std::max(index.hashedFront, index.front);  // (asserta may take them again)
    index.cells.front() = removed;
    cellSlots_.At(removed) = CellSlot{id, p};
    expectedRewrite_ = {removed, second.a};
    return;
  }
  const CellSlot* before = SlotOf(previous);
  // the chain's order is the index's: anything else, and the index goes
  if (!listed || q == index.front || !before || before->index != id || before->position >= q ||
      (following && (!after || after->index != id || after->position <= q)) || (!following && q != index.Last())) {
    DropIndex(index, id);
    return;
  }
  positions.erase(at);
  index.cells[static_cast<size_t>(q - index.front)] = 0;
  if (q == index.Last()) index.PopBack();
  if (following) expectedRewrite_ = {previous, following};
}

bool TEngine::IndexedIdentical(int32_t firstCell, int32_t probe, int32_t& found) {
  found = 0;
  const CellSlot* s = SlotOf(firstCell);
  if (!s || s->position != indexes_[s->index]->front) return false;
  if (!ClauseAllocateCode(probe)) return false;
  ClauseIndex& index = *indexes_[s->index];
  // the clauses of the positions not yet hashed (added since, or all after too many have gone) are
  // hashed now
  const size_t live = index.cells.size();
  if (index.identityEntries > 2 * live + 64) {
    index.identities.clear();
    index.identityEntries = 0;
    index.hashedFront = 0;
    index.hashedBack = -1;
  }
  auto note = [&](int32_t position) {
    if (const int32_t cell = index.At(position)) {
      index.identities[ClauseHash(cell)].push_back(position);
      ++index.identityEntries;
    }
  };
  if (index.hashedBack < index.hashedFront) {
    for (int32_t p = index.front; p <= index.Last(); ++p) note(p);
  } else {
    for (int32_t p = index.front; p < std::min(index.hashedFront, index.Last() + 1); ++p) note(p);
    for (int32_t p = std::max(index.hashedBack + 1, index.front); p <= index.Last(); ++p) note(p);
  }
  index.hashedFront = index.front;
  index.hashedBack = index.Last();
  // positions run in chain order: the lowest whose clause is identical is the first
  const auto candidates = index.identities.find(ClauseHash(probe));
  if (candidates == index.identities.end()) return true;
  int32_t best = INT32_MAX;
  for (const int32_t p : candidates->second) {
    if (p >= best || p < index.front || p > index.Last()) continue;
    if (const int32_t cell = index.At(p); cell && CompareClauses(cell, probe) == 1) best = p;
  }
  if (best == INT32_MAX) return true;
  found = RecordOfCode(index.At(best));
  return found != 0;  // a cell whose record is not known: the caller walks the chain
}

void TEngine::DropClauseIndexes() {
  freeIndexes_.clear();
  indexes_.clear();
  // Slots are left as they are: SlotOf checks each against its index, and clearing
  // them after every query that asserted a clause cost more than the query.
  indexedTop_ = 0;
  if (GetCodeTop() == 0) {
    filterSlots_ = {};
    filters_ = {};
    switches_ = {};
    secondIndexes_ = {};
  }
}

}  // namespace quorvel
