// Tasks run at once on the process's kept threads or on threads of their own.
#include "base/threads.h"

#include <atomic>
#include <stdexcept>
#include <vector>

#include "gtest/gtest.h"

namespace dravello {
namespace {

TEST(RunOnThreadsTest, RunsEveryTaskOnceAlsoFromWithinATask) {
  for (const unsigned n : {0u, 1u, 2u, 8u, 16u}) {
    SCOPED_TRACE(::testing::Message() << n << " tasks");
    std::vector<std::atomic<int>> runs(n);
    RunOnThreads(n, [&](unsigned k) { ++runs[k]; });
    for (unsigned k = 0; k < n; ++k)
      EXPECT_EQ(runs[k].load(), 1) << "task " << k;

    // The kept threads are busy with the outer call: the inner ones make their own.
    std::vector<std::atomic<int>> inner(size_t{n} * n);
    RunOnThreads(n, [&](unsigned outer) {
      RunOnThreads(n, [&](unsigned k) { ++inner[size_t{outer} * n + k]; });
    });
    for (size_t i = 0; i < inner.size(); ++i)
      EXPECT_EQ(inner[i].load(), 1) << "inner task " << i;
  }
}

// Helpers take items from a shared count until none is left. Whichever of them run, every item
// is done once, and no task runs once the call has returned (its captures would be gone).
TEST(RunWithHelpersTest, SharedWorkIsDoneOnceAndNoTaskRunsAfterTheCall) {
  struct Case {
    unsigned tasks;
    bool nested;  // called from a task of another call: on threads of its own
  };
  std::atomic<int> round{0};
  std::atomic<int> late{0};
  for (const Case c :
       {Case{1, false}, Case{2, false}, Case{8, false}, Case{16, false}, Case{4, true}}) {
    SCOPED_TRACE(::testing::Message() << c.tasks << " tasks" << (c.nested ? ", nested" : ""));
    for (int repeat = 0; repeat < 200; ++repeat) {
      constexpr size_t kItems = 500;
      std::vector<std::atomic<int>> done(kItems);
      auto run = [&] {
        std::atomic<size_t> next{0};
        const int mine = round.load();
        RunWithHelpers(c.tasks, [&](unsigned) {
          if (round.load() != mine) ++late;
          for (size_t i = next++; i < kItems; i = next++)
            ++done[i];
        });
        ++round;
      };
      if (c.nested) {
        RunOnThreads(2, [&](unsigned k) {
          if (k == 1) run();
        });
      } else {
        run();
      }
      for (size_t i = 0; i < kItems; ++i)
        ASSERT_EQ(done[i].load(), 1) << "item " << i << ", repeat " << repeat;
    }
  }
  EXPECT_EQ(late.load(), 0);
}

TEST(RunWithHelpersTest, TheCallingTasksExceptionReachesTheCaller) {
  for (const unsigned n : {1u, 4u}) {
    EXPECT_THROW(RunWithHelpers(n,
                                [](unsigned k) {
                                  if (k == 0) throw std::runtime_error("task 0");
                                }),
                 std::runtime_error);
    // The kept threads serve the next call as before.
    std::atomic<int> runs{0};
    RunWithHelpers(n, [&](unsigned k) {
      if (k == 0) ++runs;
    });
    EXPECT_EQ(runs.load(), 1);
  }
}

}  // namespace
}  // namespace dravello
