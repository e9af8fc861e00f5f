// ams-host merge: the part files of a study's shards joined into what the
// whole study writes. Prints, and returns the exit status.
#ifndef AMS_SIM_CLI_MERGE_COMMAND_H
#define AMS_SIM_CLI_MERGE_COMMAND_H

#include <string>
#include <vector>

namespace ams {

// args excludes "ams-host merge".
int run_merge(const std::vector<std::string> &args);

} // namespace ams

#endif
