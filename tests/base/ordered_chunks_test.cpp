#include "base/ordered_chunks.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/internal/room_memory.h"
#include "gtest/gtest.h"

namespace dravello {
namespace {

// Chunks of uneven cost, some flushing part of their output before they end and some with nothing
// to write, so that later chunks often end first: whatever the threads, the output is written in
// chunk order, once, and every chunk is written, each write told its chunk's number, however many
// outputs a thread may hold. Every chunk finds its texts empty with the rooms asked for.
TEST(OrderedChunksTest, OutputIsWrittenInChunkOrder) {
  struct Case {
    unsigned threads;
    size_t chunks;
    size_t spin;         // a chunk's cost, in steps of a busy loop per unit
    size_t outputs = 2;  // held per thread
  };
  for (const Case c : {Case{1, 0, 20000}, Case{1, 5, 20000}, Case{2, 1, 20000}, Case{4, 37, 20000},
                       Case{16, 300, 20000}, Case{8, 9000, 200}, Case{4, 200, 20000, 1},
                       Case{8, 600, 2000, 4}, Case{3, 50, 20000, 0}}) {
    SCOPED_TRACE(::testing::Message() << c.threads << " threads, " << c.chunks << " chunks, "
                                      << c.outputs << " outputs");
    std::string written[2];  // by write only, one call at a time
    std::string expected[2];
    std::vector<size_t> chunk_of(c.threads);
    size_t taken = 0;
    size_t writes_seen = 0;  // chunks whose first write has come
    const auto writes_nothing = [](size_t chunk) { return chunk % 4 == 3; };
    ForEachChunkInOrder(
        c.threads, {4096, 0},
        [&](unsigned k) {
          if (taken == c.chunks) return false;
          chunk_of[k] = taken++;
          return true;
        },
        [&](unsigned k, ChunkOutput& output, ChunkTurn& turn) {
          const size_t chunk = chunk_of[k];
          ASSERT_EQ(output.size(), 2u);
          EXPECT_TRUE(output[0].empty() && output[1].empty());
          EXPECT_GE(output[0].capacity(), 4096u);
          volatile size_t spin = 0;
          for (size_t i = 0; i < (chunk * 7919 % 13) * c.spin; ++i)
            spin = spin + i;
          if (writes_nothing(chunk)) return;
          for (int piece = 0; piece < 3; ++piece) {
            output[0].Append(std::to_string(chunk) + "." + std::to_string(piece) + " ");
            if (chunk % 3 == 0 && piece == 1) turn.Flush();
          }
          output[1].Append(std::to_string(chunk) + " ");
        },
        [&](size_t chunk, const ChunkOutput& output) {
          // The number given is the chunk's whose output this is, and no chunk is passed over.
          if (chunk == writes_seen) {
            ++writes_seen;
          } else {
            EXPECT_EQ(chunk + 1, writes_seen);  // a flushed chunk's second write
          }
          const std::string_view text = output[0].view();
          if (!text.empty()) {
            EXPECT_EQ(text.substr(0, text.find('.')), std::to_string(chunk));
          }
          written[0] += output[0].view();
          written[1] += output[1].view();
        },
        c.outputs);
    EXPECT_EQ(writes_seen, c.chunks);
    for (size_t chunk = 0; chunk < c.chunks; ++chunk) {
      if (writes_nothing(chunk)) continue;
      for (int piece = 0; piece < 3; ++piece)
        expected[0] += std::to_string(chunk) + "." + std::to_string(piece) + " ";
      expected[1] += std::to_string(chunk) + " ";
    }
    EXPECT_EQ(written[0], expected[0]);
    EXPECT_EQ(written[1], expected[1]);
  }
}

// Chunks that find nothing do not hold up the thread that runs them: while chunk 0 is at work,
// the other thread runs every later chunk, all of them empty, and chunk 0 ends only then. (Were an
// empty output to keep its room until its turn, the second thread would stop after two chunks and
// chunk 0 would wait in vain.) Every chunk is still written, in order, and text that outgrows its
// room arrives whole.
TEST(OrderedChunksTest, EmptyOutputsDoNotHoldUpTheThreads) {
  constexpr size_t kChunks = 200;
  std::mutex mutex;
  std::condition_variable ended_changed;
  size_t empty_ended = 0;
  std::vector<size_t> chunk_of(2);
  size_t taken = 0;
  std::vector<size_t> written_chunks;
  std::string written;
  const std::string big(10000, 'x');  // more than the room of 64 bytes
  ForEachChunkInOrder(
      2, {64},
      [&](unsigned k) {
        if (taken == kChunks) return false;
        chunk_of[k] = taken++;
        return true;
      },
      [&](unsigned k, ChunkOutput& output, ChunkTurn&) {
        if (chunk_of[k] != 0) {
          std::lock_guard<std::mutex> lock(mutex);
          ++empty_ended;
          ended_changed.notify_all();
          return;
        }
        std::unique_lock<std::mutex> lock(mutex);
        // Bounded only so that a fault fails the test instead of hanging it.
        EXPECT_TRUE(ended_changed.wait_for(lock, std::chrono::seconds(60),
                                           [&] { return empty_ended == kChunks - 1; }));
        output[0].Append("first ");
        output[0].Append(big);
        output[0].Append('.');
      },
      [&](size_t chunk, const ChunkOutput& output) {
        written_chunks.push_back(chunk);
        written += output[0].view();
      });
  std::vector<size_t> expected_chunks(kChunks);
  for (size_t c = 0; c < kChunks; ++c)
    expected_chunks[c] = c;
  EXPECT_EQ(written_chunks, expected_chunks);
  EXPECT_EQ(written, "first " + big + ".");
}

// A failing take, work or write: the chunks before it are written, nothing from it on, and the
// exception reaches the caller.
TEST(OrderedChunksTest, FailureStopsTheOutputThereAndReachesTheCaller) {
  for (const char* where : {"take", "work", "write"}) {
    SCOPED_TRACE(where);
    const std::string fail = where;
    std::string out;
    std::vector<size_t> chunk_of(4);
    size_t taken = 0;
    EXPECT_THROW(ForEachChunkInOrder(
                     4, {0},
                     [&](unsigned k) {
                       if (fail == "take" && taken == 10) throw std::runtime_error("take");
                       chunk_of[k] = taken++;
                       return taken <= 40;
                     },
                     [&](unsigned k, ChunkOutput& output, ChunkTurn&) {
                       const size_t chunk = chunk_of[k];
                       if (fail == "work" && chunk == 10) throw std::runtime_error("work");
                       output[0].Append(std::to_string(chunk) + " ");
                     },
                     [&](size_t chunk, const ChunkOutput& output) {
                       if (fail == "write" && chunk == 10) throw std::runtime_error("write");
                       out += output[0].view();
                     }),
                 std::runtime_error);
    EXPECT_EQ(out, "0 1 2 3 4 5 6 7 8 9 ");
  }
}

// The bytes of the block RoomMemory keeps now, looked at and given back; 0 for none.
size_t KeptBytes() {
  RoomMemory::Block kept = RoomMemory::Take(0);
  const size_t bytes = kept.bytes;
  RoomMemory::Keep(std::move(kept));
  return bytes;
}

// The rooms' memory is kept for the next run, which finds its rooms where the last one had them,
// unless it is past the bound: one run with very large rooms does not leave the process its size.
TEST(OrderedChunksTest, RoomsAreKeptForTheNextRunUpToABound) {
  const auto rooms_of_a_run = [](unsigned threads, std::vector<size_t> rooms) {
    std::set<const char*> seen;  // the rooms of the first text, as chunks find them
    std::mutex mutex;
    size_t taken = 0;
    ForEachChunkInOrder(
        threads, rooms, [&](unsigned) { return taken++ < size_t{threads} * 8; },
        [&](unsigned, ChunkOutput& output, ChunkTurn&) {
          {
            std::lock_guard<std::mutex> lock(mutex);
            seen.insert(output[0].data());
          }
          output[0].Append("line\n");
        },
        [](size_t, const ChunkOutput&) {});
    return seen;
  };
  const size_t usual = (size_t{512} + 16) << 10;  // what the CLI's outputs ask for
  const std::set<const char*> first = rooms_of_a_run(16, {usual, usual});
  const size_t kept = KeptBytes();
  EXPECT_GT(kept, 16 * 2 * 2 * usual);
  EXPECT_LE(kept, RoomMemory::kMostKept);
  // The block kept now, looked at and given back; every room of a run lies in it.
  RoomMemory::Block peek = RoomMemory::Take(0);
  const char* const block = peek.block.get();
  ASSERT_EQ(peek.bytes, kept);
  RoomMemory::Keep(std::move(peek));
  const auto in_the_kept_block = [block, kept](const std::set<const char*>& rooms) {
    return !rooms.empty() && *rooms.begin() >= block && *rooms.rbegin() < block + kept;
  };
  EXPECT_TRUE(in_the_kept_block(first));
  EXPECT_TRUE(in_the_kept_block(rooms_of_a_run(16, {usual, usual})));

  // 64 MB rooms on 16 threads would keep 2 GB.
  rooms_of_a_run(16, {size_t{64} << 20});
  EXPECT_EQ(KeptBytes(), kept);
  EXPECT_TRUE(in_the_kept_block(rooms_of_a_run(16, {usual, usual})));

  // The block given back is the larger one kept, within the bound.
  RoomMemory::Keep(RoomMemory::Take(RoomMemory::kMostKept));
  EXPECT_EQ(KeptBytes(), RoomMemory::kMostKept);
  RoomMemory::Keep(RoomMemory::Take(RoomMemory::kMostKept + 1));
  EXPECT_EQ(KeptBytes(), RoomMemory::kMostKept);
}

}  // namespace
}  // namespace dravello
