#include "data/ordered_chunks.h"

#include <algorithm>
#include <mutex>

#include "data/internal/run_on_threads.h"

namespace dravello {

struct ChunkTurnAccess {
  static ChunkTurn Make(std::atomic<size_t>* turn, const std::atomic<bool>* failed, size_t chunk) {
    return ChunkTurn(turn, failed, chunk);
  }
};

bool ChunkTurn::Wait() {
  if (held_) return !failed_->load(std::memory_order_acquire);
  for (size_t now = turn_->load(std::memory_order_acquire); now != chunk_;
       now = turn_->load(std::memory_order_acquire)) {
    turn_->wait(now, std::memory_order_acquire);
  }
  held_ = true;
  return !failed_->load(std::memory_order_acquire);
}

void ForEachChunkInOrder(unsigned threads, const std::function<bool(unsigned)>& take,
                         const std::function<void(unsigned, ChunkTurn&)>& work) {
  std::mutex taking;
  size_t next = 0;              // the chunk that the next take prepares; guarded by taking
  bool done = false;            // no chunk left, or one failed; guarded by taking
  std::atomic<size_t> turn{0};  // the chunk whose results come next
  std::atomic<bool> failed{false};
  RunOnThreads(std::max(1u, threads), [&](unsigned k) {
    for (;;) {
      size_t chunk;
      {
        std::lock_guard<std::mutex> lock(taking);
        if (done) return;
        try {
          if (!take(k)) {
            done = true;
            return;
          }
        } catch (...) {
          done = true;
          throw;
        }
        chunk = next++;
      }
      ChunkTurn my_turn = ChunkTurnAccess::Make(&turn, &failed, chunk);
      try {
        work(k, my_turn);
      } catch (...) {
        {
          std::lock_guard<std::mutex> lock(taking);
          done = true;
        }
        // The later chunks already taken wait for their turn: they get it, and hand on nothing.
        my_turn.Wait();
        failed.store(true, std::memory_order_release);
        turn.store(chunk + 1, std::memory_order_release);
        turn.notify_all();
        throw;
      }
      my_turn.Wait();
      turn.store(chunk + 1, std::memory_order_release);
      turn.notify_all();
    }
  });
}

}  // namespace dravello
