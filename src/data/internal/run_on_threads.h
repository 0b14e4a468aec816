// Runs a few tasks at once, one thread each, for the loader and the CLI's output.
#ifndef DRAVELLO_DATA_INTERNAL_RUN_ON_THREADS_H_
#define DRAVELLO_DATA_INTERNAL_RUN_ON_THREADS_H_

#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace dravello {

// Runs task(k) for every k in [0, n), each on a thread of its own, task(0) on the calling thread;
// a thread that cannot be started leaves its task to the calling thread. The first exception
// thrown by a task reaches the caller after every task has ended.
template <typename Task>
void RunOnThreads(unsigned n, Task&& task) {
  std::vector<std::exception_ptr> errors(n);
  auto run = [&task, &errors](unsigned k) {
    try {
      task(k);
    } catch (...) {
      errors[k] = std::current_exception();
    }
  };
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
  run(0);
  for (const unsigned k : left)
    run(k);
  for (std::thread& t : threads)
    t.join();
  for (const std::exception_ptr& error : errors) {
    if (error) std::rethrow_exception(error);
  }
}

}  // namespace dravello

#endif  // DRAVELLO_DATA_INTERNAL_RUN_ON_THREADS_H_
