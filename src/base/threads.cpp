#include "base/threads.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "base/internal/platform.h"

namespace dravello {
namespace {

// The process's kept threads, at most one fewer than the processors the process may use. Thread i
// runs task i + 1 of each run that has that many tasks and otherwise waits for the next run. In a
// run of helpers, a thread that wakes only after task 0 has ended skips its task, and the run does
// not wait for it. The waits are on a mutex and condition variables (atomic waits miss wake-ups
// under some Windows emulations).
class KeptThreads {
 public:
  bool Run(unsigned n, const std::function<void(unsigned)>& task, bool helpers) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (busy_) return false;
    busy_ = true;
    // No more kept threads than the processors the process may use need beside the caller's: a
    // run of more tasks than that makes the rest of its threads for itself.
    const unsigned most = std::max(platform::UsableCpuCount(), 1u) - 1;
    while (made_ + 1 < n && made_ < most) {
      try {
        std::thread(&KeptThreads::Serve, this, made_).detach();
      } catch (const std::system_error&) {
        break;
      }
      ++made_;
    }
    const unsigned kept = std::min(n - 1, made_);  // tasks 1 to kept run on kept threads
    task_ = &task;
    tasks_ = kept + 1;
    to_start_ = kept;
    running_ = 0;
    closed_ = false;
    ++run_;
    lock.unlock();
    started_.notify_all();
    RunTheRest(kept + 1, n, task, helpers);
    lock.lock();
    if (helpers) closed_ = true;  // tasks not yet started are not run
    ended_.wait(lock, [this] { return running_ == 0 && (closed_ || to_start_ == 0); });
    closed_ = true;
    task_ = nullptr;
    busy_ = false;
    return true;
  }

 private:
  // Runs task 0 on the calling thread and tasks first to n - 1, which have no kept thread, on
  // threads made for them now; one that cannot be made leaves its task to the calling thread. Of
  // helpers, those that have not started when task 0 ends are not run. Returns once task 0 and
  // those threads have ended.
  static void RunTheRest(unsigned first, unsigned n, const std::function<void(unsigned)>& task,
                         bool helpers) {
    std::atomic<bool> closed{false};  // helpers: task 0 has ended
    std::vector<std::thread> threads;
    std::vector<unsigned> left;
    if (first < n) threads.reserve(n - first);
    for (unsigned k = first; k < n; ++k) {
      try {
        threads.emplace_back([&task, &closed, helpers, k] {
          // Relaxed is enough: the flag carries no data, it only decides whether a helper that
          // starts late still runs, and the join below orders everything else.
          if (!helpers || !closed.load(std::memory_order_relaxed)) task(k);
        });
      } catch (const std::system_error&) {
        left.push_back(k);
      }
    }
    task(0);
    closed.store(true, std::memory_order_relaxed);
    if (!helpers) {
      for (const unsigned k : left)
        task(k);
    }
    for (std::thread& t : threads)
      t.join();
  }

  void Serve(unsigned i) {
    uint64_t seen = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      started_.wait(lock, [&] { return run_ != seen; });
      seen = run_;
      if (i + 1 >= tasks_ || closed_) continue;  // not needed in this run, or woken too late
      const std::function<void(unsigned)>& task = *task_;
      --to_start_;
      ++running_;
      lock.unlock();
      task(i + 1);
      lock.lock();
      if (--running_ == 0) ended_.notify_all();
    }
  }

  std::mutex mutex_;  // guards everything below
  std::condition_variable started_;
  std::condition_variable ended_;
  bool busy_ = false;
  unsigned made_ = 0;  // kept threads
  uint64_t run_ = 0;   // runs started
  const std::function<void(unsigned)>* task_ = nullptr;
  unsigned tasks_ = 0;     // the tasks of the run on kept threads, task 0 included
  unsigned to_start_ = 0;  // tasks of the run on kept threads not yet started
  unsigned running_ = 0;   // tasks of the run on kept threads started and not yet ended
  bool closed_ = true;     // no task of the run starts any more
};

KeptThreads& TheKeptThreads() {
  // Never destroyed: its threads wait on it until the process ends.
  static KeptThreads* const threads = new KeptThreads;
  return *threads;
}

}  // namespace

bool RunOnKeptThreads(unsigned n, const std::function<void(unsigned)>& task) {
  return TheKeptThreads().Run(n, task, false);
}

bool RunHelpersOnKeptThreads(unsigned n, const std::function<void(unsigned)>& task) {
  return TheKeptThreads().Run(n, task, true);
}

unsigned TasksFor(size_t amount, size_t per_task) {
  const size_t threads = std::clamp<size_t>(platform::UsableCpuCount(), 1, 8);
  return static_cast<unsigned>(
      std::clamp<size_t>(amount / std::max<size_t>(per_task, 1), 1, threads));
}

void RunTasksAtOnce(unsigned n, const std::function<void(unsigned)>& task) {
  if (n <= 1) {
    if (n == 1) task(0);
    return;
  }
  RunOnThreads(n, task);
}

}  // namespace dravello
