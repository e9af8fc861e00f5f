// Reads a SPICE-style deck into a Netlist: title line, comments, continuation
// lines, .include, the elements R C L V I G and plug-in instances N, and the
// analysis and output commands. Errors name the file, line and column of the
// offending token.
#ifndef AMS_SIM_NETLIST_READER_H
#define AMS_SIM_NETLIST_READER_H

#include <string>

#include "common/expected.h"
#include "netlist/netlist.h"

namespace ams {

Expected<Netlist> read_netlist_file(const std::string &path);

// A deck already in memory; `path` names it in messages, anchors relative
// .include files and becomes Netlist::path.
Expected<Netlist> read_netlist_text(const std::string &text, const std::string &path);

} // namespace ams

#endif
