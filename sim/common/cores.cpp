#include "common/cores.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

namespace ams {

namespace {

std::atomic<size_t> g_run_thread_limit{0}; // 0: no limit

} // namespace

size_t available_cores()
{
#ifdef __linux__
    cpu_set_t set;
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<size_t>(CPU_COUNT(&set));
#endif
    const long n = ::sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<size_t>(n) : 1;
}

size_t run_thread_budget()
{
    const size_t limit = g_run_thread_limit.load(std::memory_order_relaxed);
    const size_t cores = available_cores();
    return limit == 0 ? cores : std::min(limit, cores);
}

void limit_run_threads(size_t threads) { g_run_thread_limit.store(std::max<size_t>(threads, 1), std::memory_order_relaxed); }

} // namespace ams
