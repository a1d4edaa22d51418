// Giving the memory of unreachable heap cells back to the system. The heap is
// reclaimed only by backtracking, so a long deterministic run grows it without
// end; cells nothing can reach again are left at their addresses (a variable's
// address is its printed name) but their pages are returned, and read as zero
// if they are ever pushed again.
#include <sys/mman.h>
#include <unistd.h>

#include <vector>

#include "../builtins/BuiltinFamilies.h"
#include "Engine.h"

namespace quorvel {

namespace {

class Marker {
 public:
  Marker(const TEngine& e) : e_(e), top_(e.H), bits_(static_cast<size_t>(e.H) / 64 + 1) {}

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

 private:
  // False when a is no heap address; a cell seen for the first time is queued.
  bool Visit(int32_t a) {
    if (a < 1 || a > top_) return false;
    uint64_t bit = uint64_t{1} << (a % 64);
    if (!(bits_[a / 64] & bit)) {
      bits_[a / 64] |= bit;
      pending_.push_back(a);
    }
    return true;
  }

  const TEngine& e_;
  int32_t top_;
  std::vector<uint64_t> bits_;
  std::vector<int32_t> pending_;
};

}  // namespace

void TEngine::ReleaseDeadHeap() {
  nextHeapRelease_ = H + HeapReleaseStep;
  // mid-way through reading a compound, S may hold its only reference
  if (builtinDepth_ > 0 || (Mode == ReadMode && S != 0)) return;
  Marker marker(*this);
  for (const Cell& c : X) marker.Root(c);
  if (InFramelessClause())
    for (int32_t k = 1; k <= framelessCount_; ++k) marker.Root(Vars[k]);
  for (const Cell& c : A) marker.Root(c);
  // every frame cell counts, whatever it holds: a header word taken for a pointer keeps a little more alive
  int32_t top = E == 0 && B == 0 ? 0 : FrameTop();
  for (int32_t f = 1; f < top; ++f) marker.Root(ReadFrame(f));
  for (const SavedBinding& s : SavedBindings) marker.Root(s.oldCell), marker.Root(s.newCell);
  if (Facts.active) {
    marker.Root(Cell{REF, Facts.functor}), marker.Root(Cell{REF, Facts.tail}), marker.Root(Cell{REF, Facts.first});
    marker.Root(Facts.result);
  }
  marker.Run();

  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const size_t cellsPerPage = page / sizeof(Cell);
  const size_t wordsPerPage = cellsPerPage / 64;
  if (wordsPerPage == 0) return;
  char* base = reinterpret_cast<char*>(HeapData());
  size_t pages = static_cast<size_t>(H + 1) / cellsPerPage;  // pages wholly at or below H
  size_t runStart = 0, runLength = 0;
  auto flush = [&] {
    if (runLength) madvise(base + runStart * page, runLength * page, MADV_DONTNEED);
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

}  // namespace quorvel
