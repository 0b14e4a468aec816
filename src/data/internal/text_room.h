// The room that a bulk load writes its records' texts into, on several threads at once.
#ifndef DRAVELLO_DATA_INTERNAL_TEXT_ROOM_H_
#define DRAVELLO_DATA_INTERNAL_TEXT_ROOM_H_

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/huge_page.h"
#include "base/internal/platform.h"

namespace dravello {

// The room of a one-pass load's record texts: one block sized from the file, handed to the
// threads a chunk at a time. Records that repeat the texts of the few before them take those
// texts, so a real file uses a part of it, and pages never written are never touched.
class TextRoom {
 public:
  static constexpr size_t kChunk = size_t{64} << 10;
  static constexpr size_t kPadding = 64;  // readable bytes after the block's last text

  // The block starts on a 2 MB boundary for huge pages; it is not zeroed, and only what is
  // written is ever touched.
  explicit TextRoom(size_t bytes)
      : block_(std::make_unique_for_overwrite<char[]>(bytes + kPadding + kHugePageSize)),
        base_(reinterpret_cast<char*>(
            (reinterpret_cast<uintptr_t>(block_.get()) + kHugePageSize - 1) &
            ~(kHugePageSize - 1))),
        size_(bytes) {
    platform::AdviseHugePages(base_, bytes);
  }

  char* base() const { return base_; }
  size_t size() const { return size_; }
  // A new chunk of at least n bytes, its end at *limit; null when the block is used up.
  char* TakeChunk(size_t n, char** limit) {
    const size_t bytes = std::max(n, kChunk);
    const size_t at = used_.fetch_add(bytes, std::memory_order_relaxed);
    if (at > size_ || size_ - at < bytes) return nullptr;
    *limit = base_ + at + bytes;
    return base_ + at;
  }
  std::unique_ptr<char[]> Release() { return std::move(block_); }

 private:
  std::unique_ptr<char[]> block_;
  char* base_;
  size_t size_;
  // Relaxed: it only hands out ranges of the block that never overlap; what is written there is
  // published by the load's own synchronisation.
  std::atomic<size_t> used_{0};
};

}  // namespace dravello

#endif  // DRAVELLO_DATA_INTERNAL_TEXT_ROOM_H_
