// The kept threads are bounded by the processors the process may use. A test binary of its own:
// the process must not have made kept threads before it narrows its mask.
#include <atomic>
#include <vector>

#if defined(__linux__)
#include <dirent.h>
#include <sched.h>
#elif defined(_WIN32)
// clang-format off
#include <windows.h>
#include <tlhelp32.h>
// clang-format on
#endif

#include "base/internal/platform.h"
#include "base/threads.h"
#include "gtest/gtest.h"

namespace dravello {
namespace {

#if defined(__linux__)

// The threads the process has now, as /proc lists them.
int ThreadsOfProcess() {
  DIR* dir = opendir("/proc/self/task");
  if (dir == nullptr) return -1;
  int count = 0;
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] != '.') ++count;
  }
  closedir(dir);
  return count;
}

TEST(KeptThreadsTest, AreAtMostTheProcessorsOfTheAffinityMask) {
  cpu_set_t mask;
  CPU_ZERO(&mask);
  ASSERT_EQ(sched_getaffinity(0, sizeof mask, &mask), 0);
  ASSERT_EQ(static_cast<unsigned>(CPU_COUNT(&mask)), platform::UsableCpuCount());
  // The first two processors of the mask (one where there is only one); threads made from now on
  // start with the narrowed mask.
  cpu_set_t narrow;
  CPU_ZERO(&narrow);
  int allowed = 0;
  for (int cpu = 0; cpu < CPU_SETSIZE && allowed < 2; ++cpu) {
    if (!CPU_ISSET(cpu, &mask)) continue;
    CPU_SET(cpu, &narrow);
    ++allowed;
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof narrow, &narrow), 0);
  EXPECT_EQ(platform::UsableCpuCount(), static_cast<unsigned>(allowed));
  EXPECT_LE(TasksFor(1'000'000, 1), static_cast<unsigned>(allowed));

  const int before = ThreadsOfProcess();
  ASSERT_GT(before, 0);
  for (const unsigned n : {200u, 3u, 200u}) {
    SCOPED_TRACE(::testing::Message() << n << " tasks");
    std::vector<std::atomic<int>> runs(n);
    RunOnThreads(n, [&](unsigned k) { ++runs[k]; });
    for (unsigned k = 0; k < n; ++k)
      ASSERT_EQ(runs[k].load(), 1) << "task " << k;
    std::vector<std::atomic<int>> helped(n);
    RunWithHelpers(n, [&](unsigned k) { ++helped[k]; });
    EXPECT_EQ(helped[0].load(), 1);
    // The threads made for the call beyond the kept ones have ended with it.
    EXPECT_LE(ThreadsOfProcess(), before + allowed - 1);
  }
}

#elif defined(_WIN32)

// The threads of this process now, as a snapshot of the system's threads lists them.
int ThreadsOfProcess() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return -1;
  int count = 0;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++count;
  }
  CloseHandle(snapshot);
  return count;
}

TEST(KeptThreadsTest, AreAtMostTheProcessorsOfTheAffinityMask) {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &process, &system));
  // The lowest processor of the mask alone.
  ASSERT_TRUE(SetProcessAffinityMask(GetCurrentProcess(), process & (~process + 1)));
  EXPECT_EQ(platform::UsableCpuCount(), 1u);

  const int before = ThreadsOfProcess();
  ASSERT_GT(before, 0);
  std::vector<std::atomic<int>> runs(200);
  RunOnThreads(200, [&](unsigned k) { ++runs[k]; });
  for (unsigned k = 0; k < 200; ++k)
    ASSERT_EQ(runs[k].load(), 1) << "task " << k;
  EXPECT_LE(ThreadsOfProcess(), before);
}

#endif

}  // namespace
}  // namespace dravello
