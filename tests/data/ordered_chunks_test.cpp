#include "data/ordered_chunks.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace dravello {
namespace {

// Each chunk hands on its number in several pieces, some before its work is done; chunks of
// uneven cost let later ones finish first. Whatever the threads, the output is in chunk order.
TEST(OrderedChunksTest, OutputFollowsChunkOrderWithReusedThreadState) {
  struct Case {
    unsigned threads;
    size_t chunks;
  };
  for (const Case c : {Case{1, 0}, Case{1, 5}, Case{2, 1}, Case{4, 37}, Case{8, 200}}) {
    SCOPED_TRACE(testing::Message() << c.threads << " threads, " << c.chunks << " chunks");
    std::string out;  // written only by the chunk holding the turn
    std::string expected;
    std::vector<size_t> chunk_of(c.threads);
    size_t taken = 0;
    ForEachChunkInOrder(
        c.threads,
        [&](unsigned k) {
          if (taken == c.chunks) return false;
          chunk_of[k] = taken++;
          return true;
        },
        [&](unsigned k, ChunkTurn& turn) {
          const size_t chunk = chunk_of[k];
          volatile size_t spin = 0;
          for (size_t i = 0; i < (chunk % 7) * 20000; ++i)
            spin = spin + i;
          for (int piece = 0; piece < 3; ++piece) {
            ASSERT_TRUE(turn.Wait());
            out += std::to_string(chunk) + "." + std::to_string(piece) + " ";
          }
        });
    for (size_t chunk = 0; chunk < c.chunks; ++chunk) {
      for (int piece = 0; piece < 3; ++piece)
        expected += std::to_string(chunk) + "." + std::to_string(piece) + " ";
    }
    EXPECT_EQ(out, expected);
  }
}

// A chunk that throws: the earlier chunks' output stays, nothing after it is handed on, and the
// exception reaches the caller; a failing take ends the run the same way.
TEST(OrderedChunksTest, FailureStopsTheOutputThereAndReachesTheCaller) {
  for (const bool in_take : {false, true}) {
    SCOPED_TRACE(in_take ? "take fails" : "work fails");
    std::string out;
    std::vector<size_t> chunk_of(4);
    size_t taken = 0;
    EXPECT_THROW(ForEachChunkInOrder(
                     4,
                     [&](unsigned k) {
                       if (in_take && taken == 10) throw std::runtime_error("take");
                       chunk_of[k] = taken++;
                       return true;
                     },
                     [&](unsigned k, ChunkTurn& turn) {
                       const size_t chunk = chunk_of[k];
                       if (!in_take && chunk == 10) throw std::runtime_error("work");
                       if (turn.Wait()) out += std::to_string(chunk) + " ";
                     }),
                 std::runtime_error);
    EXPECT_EQ(out, "0 1 2 3 4 5 6 7 8 9 ");
  }
}

}  // namespace
}  // namespace dravello
