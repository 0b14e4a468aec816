// The memory a load takes on files of very short lines, measured in a child process.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "data/bin_store.h"
#include "data/display_list.h"
#include "data/parallel_loader.h"
#include "support/temp_dir.h"

#if defined(__linux__)
#include <sys/wait.h>
#include <unistd.h>
#endif

// Sanitizers keep memory of their own beside the program's: the figures hold without them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define DRAVELLO_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
#define DRAVELLO_SANITIZED 1
#endif
#endif

namespace dravello {
namespace {

using testing::TempDir;

#if defined(__linux__) && !defined(DRAVELLO_SANITIZED)

// The process's peak resident memory in KB (VmHWM), or -1.
long PeakKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

// What the load of `path` added to the peak resident memory of a child process, in KB, or -1.
// The child is made before this process has made a thread, and starts from its own resident
// memory: the peak is reset to it first.
template <typename Load>
long PeakGrowthOfLoad(Load&& load) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    long growth = -1;
    if (std::FILE* clear = std::fopen("/proc/self/clear_refs", "w")) {
      std::fputs("5", clear);  // the peak starts again from what is resident now
      std::fclose(clear);
      const long before = PeakKilobytes();
      load();
      growth = PeakKilobytes() - before;
    }
    const bool written = write(fds[1], &growth, sizeof growth) == sizeof growth;
    _exit(written ? 0 : 1);
  }
  close(fds[1]);
  long growth = -1;
  if (child < 0 || read(fds[0], &growth, sizeof growth) != sizeof growth) growth = -1;
  close(fds[0]);
  int status = 0;
  if (child > 0) waitpid(child, &status, 0);
  return growth;
}

// Files of about 48 MB, of lines as short as a record line can be, in several shapes: a load
// that keeps only records takes at most twice the file, and one that keeps the lines too (the
// program's) at most three times.
TEST(LoadMemoryTest, ShortLinesTakeMemoryBoundedByTheFile) {
  struct Shape {
    const char* what;
    const char* lines;  // repeated to the file's size
  };
  const Shape shapes[] = {
      {"one BIN", "1\n"},
      {"two BINs in turn", "1\n2\n"},
      {"texts that differ", "1;A\n2;B\n3;C\n4;D\n5;E\n6;F\n7;G\n8;H\n"},
      {"CR LF breaks", "412921\r\n"},
  };
  constexpr size_t kBytes = size_t{48} << 20;
  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 2u, 16u);
  TempDir dir;
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.what);
    std::string text;
    text.reserve(kBytes + 64);
    while (text.size() < kBytes)
      text += shape.lines;
    const std::string path = dir.Write("short.csv", text);
    const double file_kb = static_cast<double>(text.size()) / 1024;
    std::string().swap(text);

    ParallelLoadOptions options;
    options.threads = threads;
    const long records_only = PeakGrowthOfLoad([&] {
      BinStore store;
      LoadBinRecordsParallel(path, store, options);
    });
    ASSERT_GE(records_only, 0);
    EXPECT_LE(records_only / file_kb, 2.0) << records_only << " KB";

    const long with_lines = PeakGrowthOfLoad([&] {
      BinStore store;
      PlainDisplayList list;
      LoadBinFileParallel(path, list, store, options);
    });
    ASSERT_GE(with_lines, 0);
    EXPECT_LE(with_lines / file_kb, 3.0) << with_lines << " KB";
  }
}

#else

TEST(LoadMemoryTest, ShortLinesTakeMemoryBoundedByTheFile) {
  GTEST_SKIP() << "measured on Linux, without a sanitizer";
}

#endif

}  // namespace
}  // namespace dravello
