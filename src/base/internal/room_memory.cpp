#include "base/internal/room_memory.h"

#include <mutex>
#include <utility>

namespace dravello {
namespace {

struct Store {
  std::mutex mutex;  // guards block
  RoomMemory::Block block;
};

// Never destroyed: the block stays until the process ends.
Store& Kept() {
  static Store* const store = new Store;
  return *store;
}

}  // namespace

RoomMemory::Block RoomMemory::Take(size_t bytes) {
  {
    std::lock_guard<std::mutex> lock(Kept().mutex);
    Block& kept = Kept().block;
    if (kept.block != nullptr && kept.bytes >= bytes) return std::move(kept);
  }
  return Block{std::make_unique_for_overwrite<char[]>(bytes), bytes};
}

void RoomMemory::Keep(Block block) {
  if (block.bytes > kMostKept) return;  // freed on the way out, outside the lock
  std::lock_guard<std::mutex> lock(Kept().mutex);
  Block& kept = Kept().block;
  // The smaller of the two, if any, is freed on the way out.
  if (kept.block == nullptr || kept.bytes < block.bytes) std::swap(kept, block);
}

}  // namespace dravello
