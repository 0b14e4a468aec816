// Work split into a few tasks run at once, for callers outside the core: the configuration's long
// lists and the selectors' sorts.
#ifndef DRAVELLO_DATA_TASKS_AT_ONCE_H_
#define DRAVELLO_DATA_TASKS_AT_ONCE_H_

#include <cstddef>
#include <functional>

namespace dravello {

// How many tasks `amount` units of work are split into: one for every `per_task` units (at least
// one task), at most the processors the process may use and at most eight.
unsigned TasksFor(size_t amount, size_t per_task);

// Runs task(k) for every k in [0, n) at once, task(0) on the calling thread and each other on a
// thread of its own (one that cannot be started runs on the calling thread). Returns once every
// task has ended; the first exception a task throws then reaches the caller.
void RunTasksAtOnce(unsigned n, const std::function<void(unsigned)>& task);

}  // namespace dravello

#endif  // DRAVELLO_DATA_TASKS_AT_ONCE_H_
