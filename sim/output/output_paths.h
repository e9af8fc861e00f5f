// Output files checked before a run writes them.
#ifndef AMS_SIM_OUTPUT_OUTPUT_PATHS_H
#define AMS_SIM_OUTPUT_OUTPUT_PATHS_H

#include <string>

#include "common/expected.h"

namespace ams {

// Whether a file can be written at `path`, found without writing it: an
// existing file must be a writable regular file, a new one needs a
// writable folder. Lets a run fail before, not after, a long simulation.
Status check_writable(const std::string &path);

} // namespace ams

#endif
