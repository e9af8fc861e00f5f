// Models a deck names by their VHDL-AMS source (.hdl "file.vhd"): compiled
// by the compiler's library into a cache kept by the source's content and
// the toolchain, so that a second run of the same source compiles nothing.
#ifndef AMS_SIM_HDL_MODELS_H
#define AMS_SIM_HDL_MODELS_H

#include <string>
#include <vector>

#include "common/expected.h"
#include "netlist/netlist.h"

namespace ams {

// The cache folders that hold the deck's compiled models, one per source,
// for the front of the model search path. A compile error is reported at
// its place in the VHDL-AMS file.
Expected<std::vector<std::string>> hdl_model_dirs(const Netlist &netlist);

// Where compiled models are kept: AMS_VHDL_CACHE, else the user's cache
// folder ($XDG_CACHE_HOME or ~/.cache) under ams-host/vhdl.
std::string hdl_cache_root();

} // namespace ams

#endif
