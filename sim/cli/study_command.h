// ams-host on a deck: a single run, or a study when the deck has .step
// lines or --shard is given. Prints, and returns the exit status.
#ifndef AMS_SIM_CLI_STUDY_COMMAND_H
#define AMS_SIM_CLI_STUDY_COMMAND_H

#include "cli/cli_options.h"

namespace ams {

enum ExitCode { kOk = 0, kFailed = 1, kUsage = 2 };

int run_deck(const CliOptions &cli);

} // namespace ams

#endif
