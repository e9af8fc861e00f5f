// The times a transient must land on: every source's corners, tstart and
// tstop, in order and found one at a time, so that a run through millions
// of pulse periods holds no list of them.
#ifndef AMS_SIM_INTEGRATION_BREAKPOINTS_H
#define AMS_SIM_INTEGRATION_BREAKPOINTS_H

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/circuit.h"
#include "engine/waveforms.h"

namespace ams {

// Two times closer than this near t are one time: the smallest step, and
// never less than some fifty doubles' spacing at t, so that a step keeps
// digits enough for its formulas (1/h stays finite and h means something).
inline double time_resolution(double t, double smallest_step) { return std::max(smallest_step, 1e-14 * std::fabs(t)); }

class Breakpoints {
public:
    // Breakpoints closer than the time resolution (time_resolution with
    // `gap`) are one, the last of them; one that close after the current
    // time counts as reached.
    Breakpoints(const Circuit &c, const TranTiming &timing, double tstart, double gap);
    // The first breakpoint after t, tstop at the latest. The times asked
    // for must not decrease, and no time may come within `gap` below an
    // answer without reaching it.
    double next_after(double t);

private:
    double first_after(double x);

    std::vector<CornerCursor> cursors_;
    std::vector<double> next_;  // each cursor's next corner
    std::vector<double> fixed_; // the behavioural sources' corners, ascending
    double tstart_, tstop_, gap_;
    double cached_ = -1.0; // the answer while t stays below it
};

} // namespace ams

#endif
