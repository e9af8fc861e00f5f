// How many cores this process may use, and how many of them one run of a
// circuit should take: a study running several runs at once gives each its
// share, so that threads inside a run do not crowd the other runs.
#ifndef AMS_SIM_COMMON_CORES_H
#define AMS_SIM_COMMON_CORES_H

#include <cstddef>

namespace ams {

// The cores this process may run on (its affinity mask).
size_t available_cores();

// The threads one run may use: every available core unless limited.
size_t run_thread_budget();
void limit_run_threads(size_t threads); // at least 1

} // namespace ams

#endif
