// A plug-in loaded and closed first in a throw-away child process. The
// system loader trusts what it maps, and a damaged file (relocations,
// constructors or finalizers gone wrong) can fault inside dlopen or dlclose,
// where no check can reach; in the child that is an error for the host to
// report, not the end of the host.
#ifndef AMS_SIM_PLUGINS_TRIAL_LOAD_H
#define AMS_SIM_PLUGINS_TRIAL_LOAD_H

#include <string>

#include "common/expected.h"

namespace ams {

// Ok when dlopen and dlclose in a child returned, or dlopen refused the
// file; then `refusal` holds dlopen's reason, and the host must not load the
// file itself: the child runs under memory limits the host does not have, so
// a file refused there may still map in the host and fault inside dlopen. An
// error when the child crashed or had not finished after `timeout_seconds`.
Status trial_load(const std::string &so_path, std::string &refusal, unsigned timeout_seconds = 30);

} // namespace ams

#endif
