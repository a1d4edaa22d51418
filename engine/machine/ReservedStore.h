#pragma once
#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

namespace quorvel {

// A plain array of Capacity elements whose address space is reserved once, so
// it never moves and an access is one indexed load. The system backs a page
// with zeroed memory when it is first touched; Reset gives the pages beyond the
// first few back, so a large query does not keep its memory after it ends.
template <typename T, int32_t Capacity>
class ReservedStore {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
  static constexpr size_t Bytes = sizeof(T) * static_cast<size_t>(Capacity);
  static constexpr size_t KeptBytes = size_t{1} << 20;  // kept across resets: small queries never fault

 public:
  ReservedStore() {
    void* p = mmap(nullptr, Bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    data_ = static_cast<T*>(p);
  }
  ~ReservedStore() { munmap(data_, Bytes); }
  ReservedStore(const ReservedStore&) = delete;
  ReservedStore& operator=(const ReservedStore&) = delete;

  // Ask for large pages: a store that streams through its memory (the heap of a long
  // deterministic run) then takes one fault per 2 MB instead of one per 4 KB.
  void PreferLargePages() { madvise(data_, Bytes, MADV_HUGEPAGE); }
  // Back to small pages: for short runs a 2 MB page costs more to clear than it saves.
  void PreferSmallPages() { madvise(data_, Bytes, MADV_NOHUGEPAGE); }

  T& operator[](int32_t n) { return data_[n]; }
  const T& operator[](int32_t n) const { return data_[n]; }
  T* Data() { return data_; }
  const T* Data() const { return data_; }

  // Give the pages beyond the first few back to the system (they read as zero
  // when touched again); `zeroAll` also zeroes the kept ones. When the caller
  // knows that nothing at or beyond element `used` was written since the last
  // reset, only the elements below it are cleared.
  void Reset(bool zeroAll, size_t used = Capacity) {
    char* base = reinterpret_cast<char*>(data_);
    size_t usedBytes = used < static_cast<size_t>(Capacity) ? used * sizeof(T) : Bytes;
    size_t kept = KeptBytes < usedBytes ? KeptBytes : usedBytes;
    if (zeroAll) __builtin_memset(base, 0, kept);
    if (usedBytes > kept) madvise(base + kept, usedBytes - kept, MADV_DONTNEED);
  }

 private:
  T* data_ = nullptr;
};

}  // namespace quorvel
