#pragma once
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

namespace quorvel {

// A store addressed by integer index, kept in fixed pages that are allocated on
// first use and never move, so an element's address stays valid until reset.
// Stores that are always written before they are read may skip zeroing new pages.
template <typename T, int32_t PageSize, int32_t MaxPages, bool Zeroed = true>
class PagedStore {
  static_assert((PageSize & (PageSize - 1)) == 0, "page size must be a power of two");
  static constexpr bool Raw = !Zeroed && std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>;

  struct PageDeleter {
    void operator()(T* p) const {
      if constexpr (Raw) std::free(p);
      else delete[] p;
    }
  };

 public:
  static constexpr int32_t Capacity = PageSize * MaxPages;

  PagedStore() = default;

  // Element n, allocating its page when needed. n must be in [0, Capacity).
  T& At(int32_t n) {
    auto page = n / PageSize;
    if (page >= static_cast<int32_t>(pages_.size())) pages_.resize(static_cast<size_t>(page) + 1);
    if (!pages_[page]) Allocate(page);
    return pages_[page].get()[n % PageSize];
  }

  // Element n of a page known to exist (0 <= n, and n was written since the last reset).
  const T& Unchecked(int32_t n) const { return pages_[n / PageSize].get()[n % PageSize]; }

  // Element n when its page exists, else nullptr; never allocates.
  const T* Peek(int32_t n) const {
    if (n < 0 || n >= Capacity || n / PageSize >= static_cast<int32_t>(pages_.size())) return nullptr;
    const auto& page = pages_[n / PageSize];
    return page ? &page.get()[n % PageSize] : nullptr;
  }

  // Release every page but page 0, which is kept (cleared, unless the store is raw):
  // resets come after every query, and giving page 0 back each time costs. Pages,
  // page 0 too, are allocated on first use, so an engine pays only for what it uses.
  // A caller that knows no element above `used` was written says so: only the
  // elements up to it are cleared.
  void Reset(int32_t used = PageSize) {
    if (pages_.size() > 1) pages_.resize(1);
    if constexpr (!Raw) {
      const int32_t clear = std::clamp(used, 0, PageSize) + 1;
      if (!pages_.empty() && pages_[0]) std::fill_n(pages_[0].get(), clear, T{});
    }
  }

 private:
  void Allocate(int32_t page) {
    if constexpr (Raw) {
      T* p = static_cast<T*>(std::malloc(sizeof(T) * (PageSize + 1)));
      if (!p) throw std::bad_alloc();
      pages_[page].reset(p);
    } else {
      pages_[page].reset(new T[PageSize + 1]());
    }
  }

  std::vector<std::unique_ptr<T, PageDeleter>> pages_;
};

}  // namespace quorvel
