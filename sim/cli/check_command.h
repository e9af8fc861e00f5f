// ams-host check-model NAME [--models DIR] [name=value ...]
#ifndef AMS_SIM_CLI_CHECK_COMMAND_H
#define AMS_SIM_CLI_CHECK_COMMAND_H

#include <string>
#include <vector>

namespace ams {

// args excludes "ams-host check-model"; returns the exit status.
int run_check_model(const std::vector<std::string> &args);

} // namespace ams

#endif
