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

// From now on the trials of this process are made by a helper process
// forked here, while the host is still small: each trial then forks that
// helper instead of the host, whose page tables a fork would copy and whose
// every page it would leave to be copied again on its next write. Processes
// forked from the host later (a study's workers) fork for their own trials,
// as does the host once the helper is gone. False when it could not start.
// Call it before any thread starts.
bool start_trial_loader();
// The helper's process id while this process has one, else -1.
int trial_loader_process();

} // namespace ams

#endif
