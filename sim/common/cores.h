// How many cores this process may use.
#ifndef AMS_SIM_COMMON_CORES_H
#define AMS_SIM_COMMON_CORES_H

#include <cstddef>

namespace ams {

// The cores this process may run on (its affinity mask).
size_t available_cores();

} // namespace ams

#endif
