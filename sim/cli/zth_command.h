// ams-host zth: thermal impedance tools on curves, networks and decks.
// Prints, and returns the exit status.
#ifndef AMS_SIM_CLI_ZTH_COMMAND_H
#define AMS_SIM_CLI_ZTH_COMMAND_H

#include <string>
#include <vector>

namespace ams {

// args excludes "ams-host zth".
int run_zth(const std::vector<std::string> &args);

} // namespace ams

#endif
