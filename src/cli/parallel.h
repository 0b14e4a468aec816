// Ordered parallel output: chunks of work formatted on several threads, written in chunk order.
#ifndef DRAVELLO_CLI_PARALLEL_H_
#define DRAVELLO_CLI_PARALLEL_H_

#include <algorithm>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

#include "data/internal/run_on_threads.h"

namespace dravello::cli {

// The number of threads worth using for chunk_count chunks: 1 for a single chunk, else up to the
// machine's hardware threads, at most 8.
inline unsigned WorkerCount(size_t chunk_count) {
  const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
  return static_cast<unsigned>(std::min<size_t>({chunk_count, hardware, 8}));
}

// Calls fill(i, &parts) for every chunk i in 0..chunk_count-1, in waves of one chunk per worker,
// and write(parts) for each chunk in ascending order after its wave. fill must only read shared
// state; parts holds `width` strings, emptied before each fill. At most one wave of output is held
// in memory. A thread that cannot be started leaves its chunk to the calling thread. An exception
// thrown by fill reaches the caller after the wave's threads have ended; nothing of that wave is
// written.
template <typename Fill, typename Write>
void ForEachChunkInOrder(size_t chunk_count, size_t width, Fill&& fill, Write&& write) {
  const unsigned workers = WorkerCount(chunk_count);
  std::vector<std::vector<std::string>> parts(workers, std::vector<std::string>(width));
  for (size_t wave = 0; wave < chunk_count; wave += workers) {
    const size_t n = std::min<size_t>(workers, chunk_count - wave);
    for (size_t k = 0; k < n; ++k) {
      for (std::string& part : parts[k])
        part.clear();
    }
    RunOnThreads(static_cast<unsigned>(n), [&](unsigned k) { fill(wave + k, &parts[k]); });
    for (size_t k = 0; k < n; ++k)
      write(parts[k]);
  }
}

}  // namespace dravello::cli

#endif  // DRAVELLO_CLI_PARALLEL_H_
