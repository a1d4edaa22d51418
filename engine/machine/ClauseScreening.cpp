// Clause selection's look at a clause's head before trying it: a head certain to fail on the
// arguments of a call is passed over, as its failure would pass it (TryClauses).
#include "Engine.h"

#include <algorithm>
#include <array>

namespace quorvel {

[[gnu::always_inline]] inline bool TEngine::SkipsFailingHeads() const {
  // Passing a clause over shows nothing only where its failure would show nothing: untraced, with no
  // bindings kept for a choice point, and with room on every store for what its head would do before
  // failing (so that no limit it could reach goes unreported).
  return !Tracing() && SavedBindings.empty() && H + 4096 < Limits.heap &&
         TR + 4096 < std::min(Limits.trail, TrailEnd()) && UnifyTop() + 256 < Limits.unify &&
         std::max(E, B) + 6 * RegisterCount < Limits.frames;  // (the newest frame or choice point is smaller)
}

static constexpr uint32_t ConstantTags = 1u << ATOM | 1u << NUM | 1u << NIL;
static inline bool IsConstantTag(int32_t tag) { return static_cast<uint32_t>(tag) < 32 && (ConstantTags >> tag & 1); }

TEngine::HeadPair TEngine::ClassifyPair(Cell x, Cell y) {
  // (as Unify and its early failure take the pair: a variable is bound, constants compare, a
  // compound term meets a constant or another kind of compound term in vain)
  constexpr int32_t FlatArguments = 16;
  int32_t ax = 0, ay = 0;
  if (x.tag == REF) x = DerefRead(ax = x.value);
  if (y.tag == REF) y = DerefRead(ay = y.value);
  if (x.tag == REF || y.tag == REF) return x.tag == END || y.tag == END ? HeadPair::Undecided : HeadPair::Ends;
  if (ax != 0 && ax == ay) return HeadPair::Ends;
  const bool kx = IsConstantTag(x.tag), ky = IsConstantTag(y.tag);
  if (kx && ky) return AtomicMismatch(*this, x, y) ? HeadPair::Fails : HeadPair::Ends;
  const bool cx = x.tag == STR || x.tag == LIST, cy = y.tag == STR || y.tag == LIST;
  if ((cx && ky) || (cy && kx) || (cx && cy && x.tag != y.tag)) return HeadPair::Fails;
  if (x.tag != STR || y.tag != STR) return HeadPair::Undecided;
  const Cell fx = ReadHeap(x.value), fy = ReadHeap(y.value);
  if (fx != fy) return HeadPair::Fails;
  const int32_t n = fx.value;
  if (n > FlatArguments || !OnHeap(x.value, x.value + n) || !OnHeap(y.value, y.value + n)) return HeadPair::Undecided;
  const Cell* const heap = HeapCells();
  bool ends = true;
  for (int32_t k = 1; k <= n; ++k) {
    // the usual pairs first: the same cell twice, two atoms, an atom and an unbound variable
    const uint64_t w1 = CellWord(heap[x.value + k]), w2 = CellWord(heap[y.value + k]);
    const int32_t t1 = WordTag(w1), t2 = WordTag(w2);
    if (w1 == w2) {
      // (the same compound term twice is still unified part by part, as far as it goes)
      if (IsCompound(t1)) return HeadPair::Undecided;
      continue;
    }
    if (t1 == ATOM && t2 == ATOM) return HeadPair::Fails;
    if ((t1 == REF && static_cast<int32_t>(w1 >> 32) == x.value + k) ||
        (t2 == REF && static_cast<int32_t>(w2 >> 32) == y.value + k))
      continue;
    Cell e1{t1, static_cast<int32_t>(w1 >> 32)}, e2{t2, static_cast<int32_t>(w2 >> 32)};
    int32_t a1 = 0, a2 = 0;
    if (e1.tag == REF) e1 = DerefRead(a1 = e1.value);
    if (e2.tag == REF) e2 = DerefRead(a2 = e2.value);
    if (e1.tag == END || e2.tag == END || e1.tag == 0 || e2.tag == 0) return HeadPair::Undecided;
    if (e1.tag == REF || e2.tag == REF || (a1 != 0 && a1 == a2)) continue;
    if (IsConstantTag(e1.tag) && IsConstantTag(e2.tag)) {
      if (AtomicMismatch(*this, e1, e2)) return HeadPair::Fails;
      continue;
    }
    // a compound pair ends the search, as in the early failure (the whole unification may go on from
    // it past any limit); texts and the like are left to the unification
    if (IsCompound(e1.tag) || IsCompound(e2.tag)) return HeadPair::Undecided;
    ends = false;
  }
  return ends ? HeadPair::Ends : HeadPair::Undecided;
}

bool TEngine::PassesOver(const ChainSwitch& sw, int32_t k) {
  if (!SkipsFailingHeads()) return false;
  int8_t& score = sw.headScore[k];
  if (HeadFailsAtOnce(headPrograms_[sw.heads + k])) {
    score = static_cast<int8_t>(std::min(score + 4, 64));
    return true;
  }
  // a test that decides nothing costs a fraction of what passing a clause over saves
  if (--score < -16) sw.crossTested &= ~(uint64_t{1} << k);
  return false;
}

bool TEngine::DeriveHeadProgram(int32_t allocate, HeadProgram& head) const {
  head.count = 0;
  const CodeCell* const code = CodeData();
  if (allocate < 1 || allocate >= CodeEnd() || code[allocate].instruction.op != OP_allocate) return false;
  std::array<int8_t, RegisterCount> slotOf;
  slotOf.fill(-1);
  int slots = 0, tests = 0;  // (tests: the steps up to the last one that can fail)
  bool compares = false, inCompound = false;
  auto valid = [](int32_t r) { return r >= 1 && r < RegisterCount; };
  auto emit = [&](HeadCheck step, bool test) {
    if (head.count == HeadChecks) return false;
    head.steps[head.count++] = step;
    if (test) tests = head.count;
    return true;
  };
  auto newSlot = [&](int32_t r) { return slots < HeadSlots ? (slotOf[r] = static_cast<int8_t>(slots++)) : -1; };
  // the register a get tests: an argument register (reg), or an X register the head has set (slot)
  auto source = [&](int32_t r, bool inX, HeadCheck& step) {
    if (!valid(r)) return false;
    if (!inX) {
      step.reg = static_cast<uint8_t>(r);
      return r < 256;
    }
    if (slotOf[r] < 0) return false;
    step.slot = static_cast<uint8_t>(slotOf[r]);
    return true;
  };
  for (int32_t p = allocate + 1, steps = 0; steps < 32 && p < CodeEnd(); ++steps, ++p) {
    const Instruction i = code[p].instruction;
    HeadCheck step;
    bool more = true;
    switch (i.op) {
      case OP_jump: more = i.a == p + 1; break;
      case OP_get_variable:
        if (!valid(i.a) || !valid(i.b) || newSlot(i.a) < 0) {
          more = false;
          break;
        }
        step = {HeadOp::LoadArgument, static_cast<uint8_t>(slotOf[i.a]), 0, static_cast<uint8_t>(i.b), 0};
        more = emit(step, false);
        break;
      case OP_unify_variable:
        if (!inCompound || !valid(i.a) || newSlot(i.a) < 0) {
          more = false;
          break;
        }
        step = {HeadOp::Element, static_cast<uint8_t>(slotOf[i.a]), 0, 0, 0};
        more = emit(step, false);
        break;
      case OP_unify_value:
        if (!inCompound || !valid(i.a)) {
          more = false;
          break;
        }
        // (an unset register is a fresh variable there, bound to the element)
        if (slotOf[i.a] < 0) step = {HeadOp::SkipElement, 0, 0, 0, 0};
        else step = {HeadOp::CompareElement, static_cast<uint8_t>(slotOf[i.a]), 0, 0, 0}, compares = true;
        more = emit(step, step.op == HeadOp::CompareElement);
        break;
      case OP_get_value:
        if (!valid(i.a) || !valid(i.b)) {
          more = false;
          break;
        }
        if (slotOf[i.a] < 0) break;  // a fresh variable, bound
        step = {HeadOp::CompareArgument, static_cast<uint8_t>(slotOf[i.a]), 0, static_cast<uint8_t>(i.b), 0};
        compares = true;
        more = emit(step, true);
        break;
      case OP_get_list:
      case OP_get_structure:
      case OP_get_structure_x: {
        const bool list = i.op == OP_get_list;
        if (list && i.b != ArgumentRegisters && i.b != VariableRegisters) {
          more = false;
          break;
        }
        step.op = list ? HeadOp::EnterList : HeadOp::EnterStructure;
        step.value = list ? 0 : i.a;
        more = source(list ? i.a : i.b, list ? i.b == VariableRegisters : i.op == OP_get_structure_x, step) &&
               emit(step, true);
        inCompound = true;
        break;
      }
      case OP_get_constant:
      case OP_get_number:
      case OP_get_nil: {
        const bool nil = i.op == OP_get_nil;
        if (nil && i.b != ArgumentRegisters && i.b != VariableRegisters) {
          more = false;
          break;
        }
        step.op = HeadOp::Constant;
        step.kind = static_cast<uint8_t>(nil ? NIL : i.op == OP_get_constant ? ATOM : NUM);
        step.value = nil ? 0 : i.a;
        more = source(nil ? i.a : i.b, nil && i.b == VariableRegisters, step) && emit(step, true);
        break;
      }
      default: more = false; break;
    }
    if (!more) break;
  }
  head.count = tests;
  const HeadCheck* const c = head.steps;
  if (head.count == 3 && c[0].op == HeadOp::LoadArgument && c[1].op == HeadOp::EnterList && c[1].reg != 0 &&
      c[2].op == HeadOp::CompareElement && c[2].slot == c[0].slot) {
    head.memberArgument = c[0].reg;
    head.memberList = c[1].reg;
  }
  return compares;
}

// (without a jump table: its indirect jump, beside the run loop's own, made the times of programs
// that reach it swing by a quarter from one build to the next)
__attribute__((optimize("no-jump-tables"))) bool TEngine::HeadFailsAtOnce(const HeadProgram& head) {
  auto dereferenced = [this](Cell c) { return c.tag == REF ? DerefRead(c.value) : c; };
  // a compound term a head step enters that is not of the kind it wants fails it (an unbound one
  // would be built from there: undecided)
  auto wrongKind = [](Cell c) { return IsCompound(c.tag) || IsConstantTag(c.tag); };
  if (head.memberList) {
    // the three steps of that program, without the slots
    const Cell list = dereferenced(A[head.memberList]);
    if (list.tag != LIST) return wrongKind(list);
    return OnHeap(list.value, list.value) && ClassifyPair(A[head.memberArgument], ReadHeap(list.value)) == HeadPair::Fails;
  }
  uint64_t slots[HeadSlots];  // (as words: an array of cells would be cleared first)
  auto slot = [&](int j) { return Cell{WordTag(slots[j]), static_cast<int32_t>(slots[j] >> 32)}; };
  // the register a step tests: A[reg], or its slot when reg is 0
  auto operand = [&](const HeadCheck& step) { return dereferenced(step.reg ? A[step.reg] : slot(step.slot)); };
  const Cell* const heap = HeapCells();
  int32_t s = 0;  // the next element; 0 before the head enters a compound
  for (int32_t j = 0; j < head.count; ++j) {
    const HeadCheck& step = head.steps[j];
    HeadPair outcome = HeadPair::Ends;
    switch (step.op) {
      case HeadOp::LoadArgument: slots[step.slot] = CellWord(A[step.reg]); continue;
      case HeadOp::Element:
        if (!OnHeap(s, s)) return false;
        slots[step.slot] = CellWord(heap[s++]);
        continue;
      case HeadOp::SkipElement:
        if (!OnHeap(s, s)) return false;
        ++s;
        continue;
      case HeadOp::CompareElement:
        if (!OnHeap(s, s)) return false;
        outcome = ClassifyPair(slot(step.slot), heap[s++]);
        break;
      case HeadOp::CompareArgument: outcome = ClassifyPair(slot(step.slot), A[step.reg]); break;
      case HeadOp::EnterList:
      case HeadOp::EnterStructure: {
        const Cell c = operand(step);
        const bool list = step.op == HeadOp::EnterList;
        if (c.tag == (list ? LIST : STR) && (list || ReadHeap(c.value).tag == step.value)) {
          s = list ? c.value : c.value + 1;
          continue;
        }
        return wrongKind(c);
      }
      case HeadOp::Constant: {
        const Cell c = operand(step);
        if (c.tag == REF) continue;  // bound to the constant
        if (!IsConstantTag(c.tag) && !IsCompound(c.tag)) return false;
        if (c.tag != step.kind) return true;
        if (step.kind == ATOM ? c.value != step.value : step.kind == NUM && !SameNumber(c.value, step.value))
          return true;
        continue;
      }
    }
    if (outcome == HeadPair::Fails) return true;
    if (outcome == HeadPair::Undecided) return false;
  }
  return false;
}

}  // namespace quorvel
