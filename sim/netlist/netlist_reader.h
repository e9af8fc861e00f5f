// Reads a SPICE-style deck into a flat Netlist: title line, comments,
// continuation lines, .include, .param and {expressions}, .subckt
// definitions and X instances (flattened), the elements R C L V I G E F H
// and plug-in instances N, and the analysis and output commands. Errors
// name the file, line and column of the offending token.
#ifndef AMS_SIM_NETLIST_READER_H
#define AMS_SIM_NETLIST_READER_H

#include <map>
#include <string>

#include "common/expected.h"
#include "netlist/expression.h"
#include "netlist/netlist.h"

namespace ams {

struct ReadOptions {
    // Top-level parameter values that replace the deck's .param values (or
    // add parameters it does not define), so one deck can be read again for
    // each point of a parameter sweep.
    std::map<std::string, double> parameters;
    // Evaluator for the deck's expressions, for callers that register more
    // functions; null: the standard one.
    const ExpressionEvaluator *evaluator = nullptr;
};

Expected<Netlist> read_netlist_file(const std::string &path, const ReadOptions &options = {});

// A deck already in memory; `path` names it in messages, anchors relative
// .include and PWL files and becomes Netlist::path.
Expected<Netlist> read_netlist_text(const std::string &text, const std::string &path,
                                    const ReadOptions &options = {});

} // namespace ams

#endif
