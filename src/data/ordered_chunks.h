// Work cut into chunks on several threads whose output is written in chunk order.
#ifndef DRAVELLO_DATA_ORDERED_CHUNKS_H_
#define DRAVELLO_DATA_ORDERED_CHUNKS_H_

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace dravello {

// The output of one chunk: one text per output stream (a lookup has two, the found and the
// not-found lines). Its texts keep their room from chunk to chunk.
using ChunkOutput = std::vector<std::string>;

class OrderedChunks;

// What a chunk's work may do besides filling its output.
class ChunkTurn {
 public:
  // Writes the output so far and empties it, once every earlier chunk's output is written: for a
  // chunk whose output grows large before it ends. Blocks until then.
  void Flush();

 private:
  friend class OrderedChunks;
  ChunkTurn(OrderedChunks* runner, size_t chunk, unsigned thread, ChunkOutput* output)
      : runner_(runner), chunk_(chunk), thread_(thread), output_(output) {}

  OrderedChunks* runner_;
  size_t chunk_;
  unsigned thread_;
  ChunkOutput* output_;
  bool held_ = false;  // every earlier chunk's output is written
};

// Runs the chunks 0, 1, 2, ... on up to `threads` threads (1 or fewer: the calling thread alone),
// each thread taking the next chunk until none is left. take(k) prepares the next chunk for thread
// k (0 to threads - 1) and returns false when there is none; it is called for one chunk at a time,
// in chunk order, so it may read a shared input in sequence. work(k, output, turn) then does the
// chunk on thread k without a lock, appending to the texts of output (one per entry of rooms,
// empty at the start). Each text is given rooms[i] bytes of capacity once, here on the calling
// thread, before any chunk runs, and the runner allocates nothing on the threads, so work that
// stays within the rooms need allocate nothing there (with glibc a thread's first allocation makes
// the thread a heap of its own, which costs more than many chunks). write(chunk, output) writes the
// output of chunk number `chunk` (0, 1, 2, ... in the order of the takes); it is called for every
// chunk in chunk order (more than once for a chunk that flushes), one call at a time, on any of the
// threads, and only after every earlier chunk's work has ended. A thread whose chunk ends before
// the earlier ones leaves its output to be written and goes on with the next chunk, up to a few
// outputs ahead of the writing; so at most a few outputs per thread are held at once. The first
// exception thrown by take, work or write reaches the caller after every thread has ended; nothing
// after the chunk that failed is written.
void ForEachChunkInOrder(unsigned threads, const std::vector<size_t>& rooms,
                         const std::function<bool(unsigned)>& take,
                         const std::function<void(unsigned, ChunkOutput&, ChunkTurn&)>& work,
                         const std::function<void(size_t, const ChunkOutput&)>& write);

}  // namespace dravello

#endif  // DRAVELLO_DATA_ORDERED_CHUNKS_H_
