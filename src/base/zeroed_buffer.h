// Large zero-filled arrays that start on a huge-page boundary.
#ifndef DRAVELLO_BASE_ZEROED_BUFFER_H_
#define DRAVELLO_BASE_ZEROED_BUFFER_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace dravello {

// The bytes [0, bytes) of fresh zeroed memory from the system, starting on a 2 MB boundary and
// backed by huge pages where the system has them, so that a large array written all over takes
// few page faults. Pages are made present where first written, or all at once by Prefault.
// Throws std::bad_alloc.
class ZeroedBlock {
 public:
  ZeroedBlock() = default;
  explicit ZeroedBlock(size_t bytes);

  char* data() const { return data_; }
  size_t size() const { return size_; }
  // Makes every page present now, written (a hint).
  void Prefault();

 private:
  struct Free {
    void operator()(void* p) const;
  };
  std::unique_ptr<void, Free> raw_;
  char* data_ = nullptr;
  size_t size_ = 0;
};

// A ZeroedBlock of `bytes` bytes seen as an array of T (trivial, zero bytes being its zero).
template <typename T>
class ZeroedBuffer {
 public:
  ZeroedBuffer() = default;
  explicit ZeroedBuffer(size_t bytes) : block_(bytes) {}

  T* get() const { return reinterpret_cast<T*>(block_.data()); }
  T& operator[](size_t i) const { return get()[i]; }
  size_t size() const { return block_.size() / sizeof(T); }
  void Prefault() { block_.Prefault(); }
  // Makes part `part` of `parts` of the pages present by writing to them, so that several
  // threads take the page faults side by side. Each write leaves its element as it was, so other
  // threads may use the buffer (through std::atomic_ref) meanwhile. T: an integer type.
  void TouchPart(size_t part, size_t parts) {
    constexpr size_t kPerPage = 4096 / sizeof(T);
    const size_t n = size();
    const size_t begin = n / parts * part;
    const size_t end = part + 1 == parts ? n : n / parts * (part + 1);
    // An atomic OR of 0 writes without changing the value, so it cannot undo another thread's
    // write to the element as a plain store could; relaxed, as it is there for the page fault
    // alone and publishes nothing.
    for (size_t i = (begin + kPerPage - 1) / kPerPage * kPerPage; i < end; i += kPerPage)
      std::atomic_ref<T>(get()[i]).fetch_or(T{0}, std::memory_order_relaxed);
  }

 private:
  ZeroedBlock block_;
};

}  // namespace dravello

#endif  // DRAVELLO_BASE_ZEROED_BUFFER_H_
