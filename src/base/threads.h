// Work run on several threads at once: the process's kept threads, tasks that each take a thread,
// and tasks that only help the first.
#ifndef DRAVELLO_BASE_THREADS_H_
#define DRAVELLO_BASE_THREADS_H_

#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <system_error>
#include <thread>
#include <vector>

namespace dravello {

// Runs task(k) for every k in [1, n) on threads that the process keeps from run to run (made when
// first needed, never ended), each task on a thread of its own, and task(0) on the calling thread;
// tasks whose thread cannot be made run on the calling thread after task(0). The process keeps at
// most one thread fewer than the processors it may use (platform::UsableCpuCount): tasks beyond
// those run on threads made for the call and ended with it. Returns false at
// once, having run nothing, while another call is running (from another thread, or from one of
// its tasks): the caller then makes threads of its own. task must not throw.
bool RunOnKeptThreads(unsigned n, const std::function<void(unsigned)>& task);

// RunOnKeptThreads for tasks 1 to n - 1 that only help task 0: a task whose thread has not
// started it when task(0) returns is not run, and the call does not wait for that thread.
bool RunHelpersOnKeptThreads(unsigned n, const std::function<void(unsigned)>& task);

namespace internal_threads {

template <typename Task>
void Run(unsigned n, Task&& task, bool helpers) {
  std::vector<std::exception_ptr> errors(n);
  // Helpers on threads of their own: task 0 has ended (the kept threads close their run under
  // their own lock instead). It publishes nothing: it only stops a helper that starts late, and
  // errors[k] is read after the joins, which order it; acquire and release are more than needed.
  std::atomic<bool> closed{false};
  auto run = [&task, &errors, &closed, helpers](unsigned k) {
    if (helpers && k != 0 && closed.load(std::memory_order_acquire)) return;
    try {
      task(k);
    } catch (...) {
      errors[k] = std::current_exception();
    }
  };
  const bool kept = n > 1 && (helpers ? RunHelpersOnKeptThreads(n, run) : RunOnKeptThreads(n, run));
  if (!kept) {
    std::vector<std::thread> threads;
    threads.reserve(n);
    std::vector<unsigned> left;
    for (unsigned k = 1; k < n; ++k) {
      try {
        threads.emplace_back(run, k);
      } catch (const std::system_error&) {
        left.push_back(k);
      }
    }
    if (n != 0) run(0);
    closed.store(true, std::memory_order_release);
    if (!helpers) {
      for (const unsigned k : left)
        run(k);
    }
    for (std::thread& t : threads)
      t.join();
  }
  for (const std::exception_ptr& error : errors) {
    if (error) std::rethrow_exception(error);
  }
}

}  // namespace internal_threads

// Runs task(k) for every k in [0, n), each on a thread of its own, task(0) on the calling thread;
// a thread that cannot be started leaves its task to the calling thread. The first exception
// thrown by a task reaches the caller after every task has ended. The threads are the process's
// kept ones (RunOnKeptThreads) unless those are busy, so that work run one step after another
// does not make its threads anew.
template <typename Task>
void RunOnThreads(unsigned n, Task&& task) {
  internal_threads::Run(n, task, false);
}

// RunOnThreads for tasks 1 to n - 1 that only help task 0, which can do all the work alone: they
// take their work from what is left (pieces, chunks) until nothing is, and may find none. A
// helper whose thread has not started it by the time task(0) returns is not run, and the call
// does not wait for it, so a thread that the system is slow to start or wake holds nothing up.
// The first exception thrown by a task that ran reaches the caller.
template <typename Task>
void RunWithHelpers(unsigned n, Task&& task) {
  internal_threads::Run(n, task, true);
}

// How many tasks `amount` units of work are split into: one for every `per_task` units (at least
// one task), at most the processors the process may use and at most eight.
unsigned TasksFor(size_t amount, size_t per_task);

// Runs task(k) for every k in [0, n) at once, task(0) on the calling thread and each other on a
// thread of its own (one that cannot be started runs on the calling thread). Returns once every
// task has ended; the first exception a task throws then reaches the caller. For callers that
// keep their task in a std::function (the configuration's long lists, the selectors' sorts).
void RunTasksAtOnce(unsigned n, const std::function<void(unsigned)>& task);

}  // namespace dravello

#endif  // DRAVELLO_BASE_THREADS_H_
