// .step lines: the values one study parameter takes.
//   .step [lin] param NAME start stop step     .step param NAME list v1 v2 ...
//   .step dec|oct param NAME start stop points-per-decade|octave
// and the same with a V or I source's name (its DC value) or temp (the
// circuit temperature) in place of "param NAME".
#ifndef AMS_SIM_NETLIST_STEP_LINES_H
#define AMS_SIM_NETLIST_STEP_LINES_H

#include <string>
#include <vector>

#include "common/expected.h"
#include "netlist/lexer.h"

namespace ams {

struct StepSweep {
    enum class Target { Parameter, Source, Temperature };
    Target target = Target::Parameter;
    // Parameter: lower-cased; source: as written; temperature: "temp".
    std::string name;
    std::vector<double> values;
    SourceLocation where; // of the name
};

// More points than this in one .step, or in a whole study, is taken for a
// mistake rather than run.
constexpr double kMaxStudyPoints = 1e7;

// One .step line whose expressions are evaluated.
Expected<StepSweep> read_step_line(const Line &l);

} // namespace ams

#endif
