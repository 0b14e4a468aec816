#include "data/tasks_at_once.h"

#include <algorithm>

#include "data/internal/platform.h"
#include "data/internal/run_on_threads.h"

namespace dravello {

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
