#include "data/ordered_chunks.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace dravello {
namespace {

// Chunks of uneven cost, some flushing part of their output before they end, so that later
// chunks often end first: whatever the threads, the output is written in chunk order, once, each
// write told its chunk's number. Every chunk finds its texts empty with the rooms asked for.
TEST(OrderedChunksTest, OutputIsWrittenInChunkOrder) {
  struct Case {
    unsigned threads;
    size_t chunks;
  };
  for (const Case c : {Case{1, 0}, Case{1, 5}, Case{2, 1}, Case{4, 37}, Case{16, 300}}) {
    SCOPED_TRACE(::testing::Message() << c.threads << " threads, " << c.chunks << " chunks");
    std::string written[2];  // by write only, one call at a time
    std::string expected[2];
    std::vector<size_t> chunk_of(c.threads);
    size_t taken = 0;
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
          for (size_t i = 0; i < (chunk * 7919 % 13) * 20000; ++i)
            spin = spin + i;
          for (int piece = 0; piece < 3; ++piece) {
            output[0] += std::to_string(chunk) + "." + std::to_string(piece) + " ";
            if (chunk % 3 == 0 && piece == 1) turn.Flush();
          }
          output[1] += std::to_string(chunk) + " ";
        },
        [&](size_t chunk, const ChunkOutput& output) {
          // The number given is the chunk's whose output this is.
          if (!output[0].empty()) {
            EXPECT_EQ(output[0].substr(0, output[0].find('.')), std::to_string(chunk));
          }
          written[0] += output[0];
          written[1] += output[1];
        });
    for (size_t chunk = 0; chunk < c.chunks; ++chunk) {
      for (int piece = 0; piece < 3; ++piece)
        expected[0] += std::to_string(chunk) + "." + std::to_string(piece) + " ";
      expected[1] += std::to_string(chunk) + " ";
    }
    EXPECT_EQ(written[0], expected[0]);
    EXPECT_EQ(written[1], expected[1]);
  }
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
                       output[0] = std::to_string(chunk) + " ";
                     },
                     [&](size_t chunk, const ChunkOutput& output) {
                       if (fail == "write" && chunk == 10) throw std::runtime_error("write");
                       out += output[0];
                     }),
                 std::runtime_error);
    EXPECT_EQ(out, "0 1 2 3 4 5 6 7 8 9 ");
  }
}

}  // namespace
}  // namespace dravello
