// The memory of the ordered runner's rooms (ForEachChunkInOrder), kept from call to call.
#ifndef DRAVELLO_BASE_INTERNAL_ROOM_MEMORY_H_
#define DRAVELLO_BASE_INTERNAL_ROOM_MEMORY_H_

#include <cstddef>
#include <memory>

namespace dravello {

// Blocks of memory lent to one run at a time and taken back at its end. One block, the largest
// given back of at most kMostKept bytes, is kept for the next run: giving back pages that were
// written makes every thread of the process flush its address cache, which costs more than the
// process's end does, and the next run finds them written already. A larger block, which only
// runs with rooms far beyond the usual ones ask for, is given back at once, so that one such run
// does not leave the process its size for good. Safe on several threads at once.
class RoomMemory {
 public:
  // What the usual runs take: a filter's two outputs a thread of 528 KB each, or a lookup's four
  // of two texts of 144 KB, on 16 threads.
  static constexpr size_t kMostKept = size_t{64} << 20;

  struct Block {
    std::unique_ptr<char[]> block;
    size_t bytes = 0;
  };

  // The kept block when it holds at least bytes (and no other run has it), else a new block of
  // bytes; neither is zeroed. Throws std::bad_alloc.
  static Block Take(size_t bytes);
  // Gives block back: kept when it is the largest so far of at most kMostKept bytes, freed
  // otherwise (the smaller of it and the one kept before).
  static void Keep(Block block);
};

}  // namespace dravello

#endif  // DRAVELLO_BASE_INTERNAL_ROOM_MEMORY_H_
