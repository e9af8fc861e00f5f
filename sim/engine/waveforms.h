// Time-domain values and corners of independent sources, with SPICE's
// defaults for parameters left out.
#ifndef AMS_SIM_WAVEFORMS_H
#define AMS_SIM_WAVEFORMS_H

#include <string>
#include <vector>

#include "netlist/netlist.h"

namespace ams {

// The transient run a waveform's defaults depend on.
struct TranTiming {
    double tstep = 0.0;
    double tstop = 0.0;
};

// Empty when the parameters are usable, else what is wrong with them.
std::string waveform_problem(const Waveform &w);

// Value at time t; `dc` when the source has no waveform.
double waveform_value(const Waveform &w, double dc, double t, const TranTiming &timing);

// Times in (0, tstop] where the waveform has a corner, appended to out.
// Fails (returns false) rather than list more than max_points corners.
bool waveform_breakpoints(const Waveform &w, const TranTiming &timing, size_t max_points,
                          std::vector<double> &out);

} // namespace ams

#endif
