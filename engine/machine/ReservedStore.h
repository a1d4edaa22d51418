#pragma once
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

namespace quorvel {

// How much of each store's full size an engine reserves: all of it, unless the process's
// address space is limited (RLIMIT_AS), when the stores share what is left of the limit
// in proportion to their full sizes (so each reaches its overflow message sooner).
// `fullBytes` is what every store of the engine reserves at full size.
double ReservationScale(size_t fullBytes);

// A plain array of at most MaxCapacity elements whose address space is reserved once, so
// it never moves and an access is one indexed load. The system backs a page with zeroed
// memory when it is first touched; Reset gives the pages beyond the first few back, so a
// large query does not keep its memory after it ends. A reservation the system refuses is
// retried at half the size, down to a small floor: Capacity says what was reserved.
template <typename T, int32_t MaxCapacity>
class ReservedStore {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
  static constexpr size_t KeptBytes = size_t{1} << 20;  // kept across resets: small queries never fault
  static constexpr int32_t Floor = 1 << 12;

 public:
  static constexpr size_t FullBytes = sizeof(T) * static_cast<size_t>(MaxCapacity);

  // `scale`: the share of MaxCapacity wanted (ReservationScale).
  explicit ReservedStore(double scale = 1.0) {
    int32_t wanted = scale >= 1.0 ? MaxCapacity : static_cast<int32_t>(MaxCapacity * (scale > 0 ? scale : 0.0));
    if (wanted < Floor) wanted = MaxCapacity < Floor ? MaxCapacity : Floor;
    for (;;) {
      void* p = mmap(nullptr, Bytes(wanted), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
      if (p != MAP_FAILED) {
        data_ = static_cast<T*>(p);
        capacity_ = wanted;
        return;
      }
      if (wanted <= Floor) throw std::bad_alloc();  // not even the floor: the process has no memory left
      wanted /= 2;
    }
  }
  ~ReservedStore() {
    if (data_) munmap(data_, Bytes(capacity_));
  }
  ReservedStore(const ReservedStore&) = delete;
  ReservedStore& operator=(const ReservedStore&) = delete;

  // Elements reserved: indexes 0 to Capacity() - 1 may be used.
  int32_t Capacity() const { return capacity_; }

  // Ask for large pages: a store that streams through its memory (the heap of a long
  // deterministic run) then takes one fault per 2 MB instead of one per 4 KB.
  void PreferLargePages() {
    if (data_) madvise(data_, Bytes(capacity_), MADV_HUGEPAGE);
  }
  // Back to small pages: for short runs a 2 MB page costs more to clear than it saves.
  void PreferSmallPages() {
    if (data_) madvise(data_, Bytes(capacity_), MADV_NOHUGEPAGE);
  }

  T& operator[](int32_t n) { return data_[n]; }
  const T& operator[](int32_t n) const { return data_[n]; }
  T* Data() { return data_; }
  const T* Data() const { return data_; }

  // Give the pages beyond the first few back to the system (they read as zero
  // when touched again); `zeroAll` also zeroes the kept ones. When the caller
  // knows that nothing at or beyond element `used` was written since the last
  // reset, only the elements below it are cleared.
  void Reset(bool zeroAll, size_t used = MaxCapacity) {
    if (!data_) return;
    char* base = reinterpret_cast<char*>(data_);
    const size_t bytes = Bytes(capacity_);
    size_t usedBytes = used < static_cast<size_t>(capacity_) ? used * sizeof(T) : bytes;
    size_t kept = KeptBytes < usedBytes ? KeptBytes : usedBytes;
    if (zeroAll) __builtin_memset(base, 0, kept);
    if (usedBytes > kept) madvise(base + kept, usedBytes - kept, MADV_DONTNEED);
  }
  // Give back the pages of elements from..to-1 (they read as zero when touched again).
  void Release(size_t from, size_t to) {
    if (!data_ || to > static_cast<size_t>(capacity_)) to = static_cast<size_t>(capacity_);
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    size_t begin = (from * sizeof(T) + page - 1) / page * page, end = to * sizeof(T) / page * page;
    if (end > begin) madvise(reinterpret_cast<char*>(data_) + begin, end - begin, MADV_DONTNEED);
  }

 private:
  static size_t Bytes(int32_t n) { return sizeof(T) * static_cast<size_t>(n); }
  T* data_ = nullptr;
  int32_t capacity_ = 0;
};

}  // namespace quorvel
