#include "Engine.h"

#include <algorithm>
#include <memory>
#include <unordered_set>

namespace quorvel {

void TEngine::Bind(int32_t a, int32_t b) {
  Cell c1 = ReadHeap(a);
  Cell c2 = ReadHeap(b);
  if (c1.tag == END || c2.tag == END) {
    Fail();
    return;
  }
  auto bindTo = [this](int32_t x, Cell c) {
    WriteHeap(x, c);
    TrailBinding(x);
  };
  if (c1.tag == REF && (c2.tag != REF || c2.value < c1.value)) {
    bindTo(a, c2);
    return;
  }
  bool listLike1 = c1.tag == LIST || c1.tag == NIL;
  bool listLike2 = c2.tag == LIST || c2.tag == NIL;
  if (c1.tag != REF && c1.tag == c2.tag && (c1.tag == ATOM || c1.tag == NUM) && b > a)
    bindTo(a, c2);
  else if (listLike1 && listLike2 && b > a)
    bindTo(a, c2);
  else
    bindTo(b, c1);
}

// A cell's heap address: a variable's dereferenced address, with the cell found there, or a fresh
// heap copy of anything else; 0 when the heap is full.
[[gnu::always_inline]] inline int32_t TEngine::Locate(Cell& d) {
  if (d.tag == REF) {
    int32_t at = d.value;
    d = DerefRead(at);
    return at;
  }
  return PushHeap(d) ? H : 0;
}

namespace {

bool HasNestedSequence(const TMachineStore& m, int32_t first) {
  if (first < 1) return false;
  for (int32_t p = first;; ++p) {
    Cell c = m.ReadHeap(p);
    if (c.tag == END) return false;
    if (c.tag == SEQ) return true;
  }
}


}  // namespace

TEngine::PlainUnify TEngine::UnifyPlainCells(Cell x, Cell y) {
  auto plain = [this](Cell c) { return c.tag == REF ? ReadHeap(c.value) == c : !IsCompound(c.tag); };
  if (stopped_ || !plain(x) || !plain(y) || H + 6 >= Limits.heap || UnifyTop() + 2 >= Limits.unify) return PlainUnify::NotPlain;
  // UnifyEvaluated's two copies, UnifyPushed's two, then Unify(H - 1, H) on the last two, whose
  // first case (UnifyAtOnce) is written out here on the cells in hand: reading them back from the
  // heap there took tak more steps
  PushHeap(x);
  PushHeap(y);
  PushHeap(x);
  PushHeap(y);
  Cell d1 = x, d2 = y;
  int32_t a1 = 0, a2 = 0;
  if (d1.tag == REF) d1 = DerefRead(a1 = d1.value);
  if (d2.tag == REF) d2 = DerefRead(a2 = d2.value);
  if (x.tag != REF) a1 = PushHeap(x) ? H : 0;
  if (y.tag != REF) a2 = PushHeap(y) ? H : 0;
  auto outcome = [](bool holds) { return holds ? PlainUnify::Holds : PlainUnify::Fails; };
  if (a1 == 0 || a2 == 0) return PlainUnify::Fails;
  if (a1 == a2) return outcome(!stopped_);
  if (d1.tag == REF || d2.tag == REF) {
    if (d1.tag == END || d2.tag == END) return PlainUnify::Fails;
    BindFound(a1, d1, a2, d2);
    return outcome(!stopped_);
  }
  return outcome(!AtomicMismatch(*this, d1, d2) && !stopped_);
}

bool TEngine::Unify(int32_t a, int32_t b, bool matchingHead) {
  // two cells of which neither is or leads to a compound term, or one leads to an unbound variable:
  // the steps of the loop below for one pair, with the same heap copies, without the stack
  if (const int done = UnifyAtOnce(a, b); done >= 0) return done == 1;
  return UnifyOnStack(a, b, matchingHead);
}

bool TEngine::UnifyOnStack(int32_t a, int32_t b, bool matchingHead) {
  const int32_t base = UnifyTop();
  Cell first, second;
  ReadHeap(b, second);
  ReadHeap(a, first);
  PushUnify(second);
  PushUnify(first);
  bool failure = false;

  // Replaces a SEQ cell by a copy with nested SEQ elements spliced in.
  auto flatten = [this](Cell& seq) -> bool {
    if (!HasNestedSequence(*this, seq.value)) return true;
    const int32_t limit = H;  // reading past the original cells would read the copy
    int32_t start = H + 1;
    if (!PushHeap(Cell{SEQ, start + 1})) return false;
    int32_t count = 0;
    if (!SpliceSequence(seq.value, limit, count)) return false;
    if (!PushHeap(Cell{END, count})) return false;
    seq = Cell{SEQ, start + 1};
    return true;
  };

  // Past this many steps the pairs of compound terms met are remembered: a pair met
  // again is taken as equal, so that two cyclic terms unify in finitely many steps.
  constexpr int64_t RememberAfter = 1 << 16;
  int64_t steps = 0;
  std::unique_ptr<std::unordered_set<uint64_t>> seen;  // made only when needed: most unifications are short
  while (!failure && !stopped_ && UnifyTop() > base) {
    Cell d1 = PopUnify();
    Cell d2 = PopUnify();
    // The first pair of arguments of two compounds comes here without a trip through the stack.
  paired:
    int32_t a1 = Locate(d1);
    int32_t a2 = Locate(d2);
    if (a1 == 0 || a2 == 0) {
      failure = true;
      break;
    }
    if (a1 == a2) continue;
    if (++steps > RememberAfter) {
      if (StopPolled()) {
        failure = true;
        break;
      }
      if (!seen) seen = std::make_unique<std::unordered_set<uint64_t>>();
      if (d1.tag == d2.tag && (d1.tag == STR || d1.tag == LIST || d1.tag == TUP) &&
          !seen->insert(static_cast<uint64_t>(static_cast<uint32_t>(d1.value)) << 32 |
                       static_cast<uint32_t>(d2.value)).second)
        continue;
    }
  stepped:
    if (d1.tag == REF || d2.tag == REF) {
      // Bind would fail the goal itself; the caller fails on our result instead.
      if (d1.tag == END || d2.tag == END)
        failure = true;
      else
        BindFound(a1, d1, a2, d2);
      continue;
    }
    switch (d2.tag) {
      case STR: {
        if (d1.tag != STR) {
          failure = true;
          break;
        }
        Cell f1 = ReadHeap(d1.value), f2 = ReadHeap(d2.value);
        if (f1 != f2) {
          failure = true;
          break;
        }
        const int32_t n = f2.value;
        if (n < 1) break;
        const int32_t s1 = d1.value, s2 = d2.value;
        if (OnHeap(s1, s1 + n) && OnHeap(s2, s2 + n) && UnifyRoom(2 * n)) {
          const Cell* heap = HeapData();
          // Arguments k+1..n as the stack would hold them when the pair of arguments k is taken.
          auto pushRest = [&](int32_t k) {
            for (int32_t j = n; j > k; --j) {
              PushUnifyInRoom(heap[s2 + j]);
              PushUnifyInRoom(heap[s1 + j]);
            }
          };
          if (steps + n < RememberAfter && H + 2 * n + 1 < Limits.heap &&
              TR + n + 1 < std::min(Limits.trail, TrailEnd())) {
            // The pairs of arguments in order, those that end at once (a binding, two equal constants)
            // taken here without the stack: the same steps, heap copies and bindings as the loop's.
            // The stack takes the rest at the first pair that leads further, or before a binding
            // of an argument cell not read yet (the loop reads them all before the first pair).
            // With room for every copy and trail entry checked above, the tops are kept in locals
            // (a store to a heap cell would otherwise make the compiler read them again) and go back
            // to H and TR before anything else sees them.
            Cell* const cells = HeapData();
            int32_t* const trail = TrailData();
            int32_t h = H, tr = TR;
            const int32_t hb = HB, b = B;
            auto sync = [&] { H = h, TR = tr; };
            auto read = [&](int32_t address) {
              if (static_cast<uint32_t>(address) - 1u >= static_cast<uint32_t>(h)) [[unlikely]]
                return address > h ? Cell{END, 0} : Cell{};
              return cells[address];
            };
            auto locate = [&](Cell& d) {
              if (d.tag == REF) {
                int32_t at = d.value;
                for (;;) {
                  d = read(at);
                  if (d.tag != REF || d.value == at) return at;
                  at = d.value;
                }
              }
              StoreCell(cells[++h], d);
              return h;
            };
            auto bind = [&](int32_t x, Cell c) {
              if (x >= 1 && x < HeapEnd()) StoreCell(cells[x], c);
              if (x <= hb || (x < b && x < h)) trail[++tr] = x;
            };
            // A pair of arguments met before any compound one that are, or are bound to, two
            // different constants makes the unification fail whatever the pairs before it bind.
            // A goal that fails on that goes back to a choice point, which takes the heap back to
            // below every copy and undoes every binding made here, so nothing of those pairs could
            // be seen: they are skipped. (Not while a mark is pending, whose failure keeps the heap,
            // nor with bindings kept for a choice point, nor while tracing.)
            if (matchingHead && B > 0 && MarkTop() == 0 && SavedBindings.empty() && !Tracing()) {
              // a cell as locate finds it, without the copy: with the address of the variable it
              // leads to (0 when it is not one), since two arguments bound to the same one are
              // equal whatever it holds (a number unequal to itself too); nothing is pushed yet, so
              // the heap's own reads see what `read` sees
              auto peek = [this](Cell& c) {
                if (c.tag != REF) return 0;
                int32_t at = c.value;
                c = DerefRead(at);
                return at;
              };
              for (int32_t k = 1; k <= n; ++k) {
                Cell e1 = cells[s1 + k], e2 = cells[s2 + k];
                const int32_t at1 = peek(e1), at2 = peek(e2);
                if (e1.tag == REF || e2.tag == REF || (at1 != 0 && at1 == at2)) continue;
                if (IsCompound(e1.tag) || IsCompound(e2.tag)) break;
                if (AtomicMismatch(*this, e1, e2)) {
                  failure = true;
                  goto pair_done;
                }
              }
            }
            for (int32_t k = 1; k <= n; ++k) {
              Cell e1 = cells[s1 + k], e2 = cells[s2 + k];
              const int32_t b1 = locate(e1), b2 = locate(e2);
              if (b1 == 0 || b2 == 0) {
                sync();
                failure = true;
                goto pair_done;
              }
              if (b1 == b2) continue;
              ++steps;
              if (e1.tag == REF || e2.tag == REF) {
                if (e1.tag == END || e2.tag == END) {
                  sync();
                  failure = true;
                  goto pair_done;
                }
                const bool bindsFirst = e1.tag == REF && (e2.tag != REF || e2.value < e1.value);
                const int32_t bound = bindsFirst ? b1 : b2;
                if ((bound > s1 + k && bound <= s1 + n) || (bound > s2 + k && bound <= s2 + n)) {
                  sync();
                  pushRest(k);
                  BindFound(b1, e1, b2, e2);
                  goto pair_done;
                }
                if (bindsFirst) bind(b1, e2);
                else bind(b2, e1);
                continue;
              }
              if (!IsCompound(e1.tag) && !IsCompound(e2.tag)) {
                if (AtomicMismatch(*this, e1, e2) || stopped_) {  // (a stop fails the whole unification)
                  sync();
                  failure = true;
                  goto pair_done;
                }
                continue;
              }
              sync();
              pushRest(k);
              d1 = e1, d2 = e2, a1 = b1, a2 = b2;
              goto stepped;
            }
            sync();
            break;
          }
          pushRest(1);
        } else {
          for (int32_t k = n; k >= 2; --k) {
            PushUnify(ReadHeap(s2 + k));
            PushUnify(ReadHeap(s1 + k));
          }
        }
        d2 = ReadHeap(s2 + 1);
        d1 = ReadHeap(s1 + 1);
        if (stopped_) break;
        goto paired;
      }
      case LIST: {
        if (d1.tag != LIST) {
          failure = true;
          break;
        }
        const Cell t2 = ReadHeap(d2.value + 1), t1 = ReadHeap(d1.value + 1);
        if (UnifyRoom(2) && steps + 1 < RememberAfter) {
          // A head pair that ends at once is taken here, and the tails go on without the stack.
          Cell e2 = ReadHeap(d2.value), e1 = ReadHeap(d1.value);
          const int32_t b1 = Locate(e1), b2 = Locate(e2);
          if (b1 == 0 || b2 == 0) {
            failure = true;
            break;
          }
          if (b1 != b2) {
            ++steps;
            if (e1.tag == REF || e2.tag == REF) {
              if (e1.tag == END || e2.tag == END) {
                failure = true;
                break;
              }
              BindFound(b1, e1, b2, e2);
            } else if (!IsCompound(e1.tag) && !IsCompound(e2.tag)) {
              if (AtomicMismatch(*this, e1, e2)) {
                failure = true;
                break;
              }
            } else {
              PushUnifyInRoom(t2);
              PushUnifyInRoom(t1);
              d1 = e1, d2 = e2, a1 = b1, a2 = b2;
              goto stepped;
            }
          }
          if (stopped_) break;
          d1 = t1, d2 = t2;
          goto paired;
        }
        PushUnify(t2);
        PushUnify(t1);
        d2 = ReadHeap(d2.value);
        d1 = ReadHeap(d1.value);
        if (stopped_) break;
        goto paired;
      }
      case SEQ:
      case TUP: {
        if (d1.tag != d2.tag) {
          failure = true;
          break;
        }
        if (d2.tag == SEQ && (!flatten(d1) || !flatten(d2))) {
          failure = true;
          break;
        }
        int32_t n = ElementCount(d1.value);
        if (n != ElementCount(d2.value)) {
          failure = true;
          break;
        }
        for (int32_t k = n; k >= 0; --k) {
          PushUnify(ReadHeap(d2.value + k));
          PushUnify(ReadHeap(d1.value + k));
        }
        break;
      }
      default:
        failure = AtomicMismatch(*this, d1, d2);
        break;
    }
  pair_done:;
  }
  failure = failure || stopped_;
  if (failure)
    while (UnifyTop() > base) PopUnify();
  return !failure;
}

}  // namespace quorvel
