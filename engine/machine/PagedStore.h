#pragma once
#include <cstdint>
#include <memory>
#include <vector>

namespace quorvel {

// A store addressed by integer index, kept in fixed pages that are allocated on
// first use and never move, so an element's address stays valid until reset.
template <typename T, int32_t PageSize, int32_t MaxPages>
class PagedStore {
  static_assert((PageSize & (PageSize - 1)) == 0, "page size must be a power of two");

 public:
  static constexpr int32_t Capacity = PageSize * MaxPages;

  PagedStore() { Reset(); }

  // Element n, allocating its page when needed. n must be in [0, Capacity).
  T& At(int32_t n) {
    auto page = n / PageSize;
    if (!pages_[page]) Allocate(page);
    return pages_[page][n % PageSize];
  }

  // Element n when its page exists, else nullptr; never allocates.
  const T* Peek(int32_t n) const {
    if (n < 0 || n >= Capacity) return nullptr;
    const auto& page = pages_[n / PageSize];
    return page ? &page[n % PageSize] : nullptr;
  }

  // Release every page, then allocate page 0 again.
  void Reset() {
    pages_.clear();
    pages_.resize(MaxPages);
    pageCount_ = 0;
    Allocate(0);
    pageCount_ = 0;
  }

  int32_t PageCount() const { return pageCount_; }

 private:
  void Allocate(int32_t page) {
    pages_[page] = std::make_unique<T[]>(PageSize + 1);
    ++pageCount_;
  }

  std::vector<std::unique_ptr<T[]>> pages_;
  int32_t pageCount_ = 0;  // pages allocated since the last reset, page 0 not counted
};

}  // namespace quorvel
