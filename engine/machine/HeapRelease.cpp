// Reclaiming the heap of a long deterministic run, which backtracking never shrinks.
// Each release marks what the registers, frames and saved bindings can reach. Cells
// nothing reaches stay at their addresses (a variable's address is its printed name),
// but their pages go back to the system and read as zero if they are ever pushed again.
// When the top nears the heap's limit and most of the heap is dead, the live cells slide
// down in order instead (so variables keep their order, though their names change), and
// the address range above them is used again.
#include <algorithm>
#include <bit>
#include <vector>

#include "BuiltinCall.h"
#include "Engine.h"

namespace quorvel {

namespace {

class Marker {
 public:
  Marker(const TEngine& e) : e_(e), top_(e.H), bits_(static_cast<size_t>(e.H) / 64 + 2) {}

  // A cell held outside the heap, or read from it.
  void Root(Cell c) {
    switch (c.tag) {
      case REF:
      case NIL: Visit(c.value); break;
      case STR:
        if (Visit(c.value)) {
          Cell functor = e_.ReadHeap(c.value);
          int32_t arity = functor.tag >= FirstSymbol ? functor.value : 0;
          for (int32_t k = 1; k <= arity && Visit(c.value + k); ++k) {}
        }
        break;
      case LIST: Visit(c.value), Visit(c.value + 1); break;
      case SEQ:
      case TUP:
        for (int32_t p = c.value; Visit(p) && e_.ReadHeap(p).tag != END; ++p) {}
        break;
      default: break;
    }
  }

  void Run() {
    while (!pending_.empty()) {
      int32_t a = pending_.back();
      pending_.pop_back();
      Root(e_.ReadHeap(a));
    }
  }

  bool Marked(int32_t a) const { return bits_[a / 64] >> (a % 64) & 1; }
  bool WordMarked(size_t w) const { return bits_[w] != 0; }
  const std::vector<uint64_t>& Bits() const { return bits_; }
  int64_t Count() const { return marked_; }

 private:
  // False when a is no heap address; a cell seen for the first time is queued.
  bool Visit(int32_t a) {
    if (a < 1 || a > top_) return false;
    uint64_t bit = uint64_t{1} << (a % 64);
    if (!(bits_[a / 64] & bit)) {
      bits_[a / 64] |= bit;
      pending_.push_back(a);
      ++marked_;
    }
    return true;
  }

  const TEngine& e_;
  int32_t top_;
  std::vector<uint64_t> bits_;
  std::vector<int32_t> pending_;
  int64_t marked_ = 0;
};

// Where the live cells go when they slide down: a cell's new address is the count of
// live cells before it, plus one.
class Forwarding {
 public:
  Forwarding(const Marker& m, int32_t top) : bits_(m.Bits()), top_(top), before_(bits_.size() + 1) {
    for (size_t w = 0; w < bits_.size(); ++w) before_[w + 1] = before_[w] + std::popcount(bits_[w]);
  }
  // The live cells below address a.
  int32_t Below(int32_t a) const {
    size_t w = static_cast<size_t>(a) / 64;
    uint64_t lower = bits_[w] & ((uint64_t{1} << (a % 64)) - 1);
    return before_[w] + std::popcount(lower);
  }
  // A heap address held in a cell: where its cell goes (other values stay).
  int32_t Address(int32_t a) const { return a >= 1 && a <= top_ ? Below(a) + 1 : a; }
  // A heap top saved for backtracking (cells 1..h): the top that keeps the same live cells below it.
  int32_t Top(int32_t h) const { return h >= 0 && h <= top_ ? Below(h + 1) : h; }
  int32_t Live() const { return Below(top_ + 1); }
  void Move(Cell& c) const {
    switch (c.tag) {
      case REF:
      case NIL:
      case STR:
      case LIST:
      case SEQ:
      case TUP: c.value = Address(c.value); break;
      default: break;
    }
  }

 private:
  const std::vector<uint64_t>& bits_;
  int32_t top_;
  std::vector<int32_t> before_;
};

}  // namespace

// The release and the slide, with the engine's registers and frames at hand.
class HeapReclaimer {
 public:
  explicit HeapReclaimer(TEngine& e) : e_(e) {}

  void Release() {
    TEngine& e = e_;
    e.nextHeapRelease_ = e.H + e.HeapReleaseStep;
    // mid-way through reading a compound, S may hold its only reference
    if (e.builtinDepth_ > 0 || (e.Mode == TEngine::ReadMode && e.S != 0) || !e.UnifyEmpty()) return;
    Marker marker(e);
    Registers([&](Cell& c) { marker.Root(c); });
    if (e.Facts.active)
      marker.Root(Cell{REF, e.Facts.functor}), marker.Root(Cell{REF, e.Facts.tail}), marker.Root(Cell{REF, e.Facts.first});
    const int32_t top = e.E == 0 && e.B == 0 ? 0 : e.FrameTop();
    const bool framesKnown = WalkFrames(top, [&](Cell& c) { marker.Root(c); }, [](int32_t&) {});
    // frames laid out otherwise: every frame cell counts, whatever it holds (a header word taken for a
    // pointer keeps a little more alive), and nothing moves
    if (!framesKnown)
      for (int32_t f = 1; f < top; ++f) marker.Root(e.ReadFrame(f));
    marker.Run();

    const int64_t live = marker.Count(), work = live + top;
    // the share of the cells pushed since the last release that are still alive
    const double kept = e.H > e.releasedTop_ ? std::clamp(static_cast<double>(live - e.releasedLive_) /
                                                              static_cast<double>(e.H - e.releasedTop_), 0.0, 1.0)
                                             : 1.0;
    // (a heap of two release steps or more that is mostly dead slides, and keeps the pages it will
    // grow into, so a long run reuses the same memory instead of having the system clear new pages)
    const int32_t compactAt = e.HeapCompactAt > 0 ? e.HeapCompactAt
                                                  : std::min(e.Limits.heap - e.Limits.heap / 4, 2 * e.HeapReleaseStep);
    const int64_t regrowth = std::max<int64_t>(e.HeapReleaseStep, 2 * work);
    if (framesKnown && e.H >= compactAt && live * 2 <= e.H) Slide(marker, top, regrowth);
    else ReleasePages(marker);
    // the marking costs what it found: waiting for the heap to grow by twice that keeps the total linear
    int64_t next = e.H + regrowth;
    // a heap that at the present rate would be mostly dead by the sliding top is looked at there
    if (e.H < compactAt && next > compactAt && (live + kept * (compactAt - e.H)) * 2 <= compactAt) next = compactAt;
    e.nextHeapRelease_ = static_cast<int32_t>(std::min<int64_t>(next, INT32_MAX));
    e.releasedTop_ = e.H;
    e.releasedLive_ = std::min<int64_t>(live, e.H);
  }

 private:
  // Every register cell and saved binding (stale registers too: they are never read, so moving them is harmless).
  template <typename Fn>
  void Registers(Fn each) {
    for (Cell& c : e_.X) each(c);
    for (Cell& c : e_.A) each(c);
    for (Cell& c : e_.framelessX_) each(c);
    for (SavedBinding& s : e_.SavedBindings) each(s.oldCell), each(s.newCell);
    if (e_.Facts.active) each(e_.Facts.result);
  }

  // Each environment and choice point below `top`, from the first at address 1: `cell` gets every
  // saved register cell, `heapTop` the heap top each choice point saved. False (after visiting
  // some) when the frames do not lie one after another as Allocate and Try lay them.
  template <typename CellFn, typename TopFn>
  bool WalkFrames(int32_t top, CellFn cell, TopFn heapTop) {
    Cell* frames = e_.FrameData();
    if (top < 0 || top >= e_.FrameEnd()) return false;
    int32_t f = 1;
    while (f < top) {
      const Cell head = frames[f];
      if (head.value == 1) {  // environment: previous E, CP, cut barrier, K, then K registers
        const int32_t k = frames[f + 3].tag;
        if (k < 0 || k >= RegisterCount || f + 4 + k > top) return false;
        for (int32_t i = 0; i < k; ++i) cell(frames[f + 4 + i]);
        f += 4 + k;
      } else if (head.value == 2) {  // choice point: n, E, CP, B, alternative, TR with M, H with kept
        const int32_t n = head.tag, m = frames[f + 5].value, kept = frames[f + 6].value;
        if (n < 0 || n >= RegisterCount || m < 0 || m >= RegisterCount || kept < 0 || kept > m ||
            f + 7 + n + m > top)
          return false;
        heapTop(frames[f + 6].tag);
        for (int32_t i = 0; i < n + kept; ++i) cell(frames[f + 7 + i]);  // (registers past kept are never read)
        f += 7 + n + m;
      } else {
        return false;
      }
    }
    return f == top;
  }

  void ReleasePages(const Marker& marker) {
    const size_t cellsPerPage = e_.HeapPageBytes() / sizeof(Cell), wordsPerPage = cellsPerPage / 64;
    if (wordsPerPage == 0) return;
    size_t pages = static_cast<size_t>(e_.H + 1) / cellsPerPage;  // pages wholly at or below H
    size_t runStart = 0, runLength = 0;
    auto flush = [&] {
      if (runLength) e_.ReleaseHeapCells(runStart * cellsPerPage, (runStart + runLength) * cellsPerPage);
      runLength = 0;
    };
    for (size_t p = 1; p < pages; ++p) {
      bool live = false;
      for (size_t w = p * wordsPerPage; w < (p + 1) * wordsPerPage && !live; ++w) live = marker.WordMarked(w);
      if (live) {
        flush();
      } else {
        if (!runLength) runStart = p;
        ++runLength;
      }
    }
    flush();
  }

  // `room`: cells above the new top whose pages stay, for the heap to grow into.
  void Slide(const Marker& marker, int32_t top, int64_t room) {
    TEngine& e = e_;
    const Forwarding to(marker, e.H);
    // each live cell, its pointers moved along, goes to its new address, never above its old one
    Cell* heap = e.HeapData();
    const std::vector<uint64_t>& bits = marker.Bits();
    for (size_t w = 0; w < bits.size(); ++w) {
      for (uint64_t word = bits[w]; word; word &= word - 1) {
        const int32_t a = static_cast<int32_t>(w * 64 + static_cast<size_t>(std::countr_zero(word)));
        Cell c = heap[a];
        to.Move(c);
        heap[to.Below(a) + 1] = c;
      }
    }
    Registers([&](Cell& c) { to.Move(c); });
    if (e.Facts.active) {
      e.Facts.functor = to.Address(e.Facts.functor);
      e.Facts.tail = to.Address(e.Facts.tail);
      e.Facts.first = to.Address(e.Facts.first);
    }
    WalkFrames(top, [&](Cell& c) { to.Move(c); }, [&](int32_t& h) { h = to.Top(h); });
    // the trail: a bound cell that nothing reaches needs no undoing (0 is no address: undoing it does nothing)
    int32_t* trail = e.TrailData();
    for (int32_t i = 1; i <= e.TR && i < e.TrailEnd(); ++i) {
      const int32_t a = trail[i];
      if (a >= 1 && a <= e.H) trail[i] = marker.Marked(a) ? to.Address(a) : 0;
    }
    // the marks of disjunctions and if-then-else: each second one saved the heap top
    for (int32_t m = 2; m <= e.MarkTop(); m += 2) e.MarkAt(m).saved = to.Top(e.MarkAt(m).saved);
    e.HB = to.Top(e.HB);
    const int32_t oldTop = e.H;
    e.H = to.Live();
    const int64_t from = std::min<int64_t>(static_cast<int64_t>(e.H) + 1 + room, static_cast<int64_t>(oldTop) + 1);
    e.ReleaseHeapCells(static_cast<size_t>(from), static_cast<size_t>(oldTop) + 1);
    e.tidied_ = TEngine::TidiedTrail{};
    ++e.HeapCompactions;
  }

  TEngine& e_;
};

void TEngine::ReleaseDeadHeap() { HeapReclaimer(*this).Release(); }

}  // namespace quorvel
