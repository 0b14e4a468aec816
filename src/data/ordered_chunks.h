// Work cut into chunks on several threads whose results are handed on in chunk order.
#ifndef DRAVELLO_DATA_ORDERED_CHUNKS_H_
#define DRAVELLO_DATA_ORDERED_CHUNKS_H_

#include <atomic>
#include <cstddef>
#include <functional>

namespace dravello {

// The place of one chunk in the order of output, handed to the chunk's work.
class ChunkTurn {
 public:
  // Blocks until every earlier chunk has ended. From then on the chunk holds the turn: whatever
  // it hands on follows everything the earlier chunks handed on. Cheap once the turn is held.
  // Returns false when an earlier chunk failed (threw): the chunk then hands on nothing.
  bool Wait();

 private:
  friend struct ChunkTurnAccess;
  ChunkTurn(std::atomic<size_t>* turn, const std::atomic<bool>* failed, size_t chunk)
      : turn_(turn), failed_(failed), chunk_(chunk) {}

  std::atomic<size_t>* turn_;
  const std::atomic<bool>* failed_;
  size_t chunk_;
  bool held_ = false;
};

// Runs the chunks 0, 1, 2, ... on up to `threads` threads (1 or fewer: the calling thread alone),
// each thread taking the next chunk until none is left. take(k) prepares the next chunk for thread
// k (0 to threads - 1) and returns false when there is none; it is called for one chunk at a time,
// in chunk order, so it may read a shared input in sequence. work(k, turn) then does the chunk
// on thread k without a lock; before it hands on results (writes them) it calls turn.Wait(), and
// hands on nothing when that gives false. A chunk's turn passes to the next chunk when its work
// returns. Each thread's state (k) is used by one chunk at a time, so its buffers can be reused
// chunk after chunk. The first exception thrown by take or work reaches the caller after every
// thread has ended; no chunk after the failed one hands anything on.
void ForEachChunkInOrder(unsigned threads, const std::function<bool(unsigned)>& take,
                         const std::function<void(unsigned, ChunkTurn&)>& work);

}  // namespace dravello

#endif  // DRAVELLO_DATA_ORDERED_CHUNKS_H_
