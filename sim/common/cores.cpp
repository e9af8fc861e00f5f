/*
 * Counts the cores the affinity mask allows, or failing that the cores online, and returns at
 * least 1.
 */
#include "common/cores.h"

#include <sched.h>
#include <unistd.h>

namespace ams {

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

} // namespace ams
