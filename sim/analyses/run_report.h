// What an analysis reports besides its rows, and how it tells its progress.
#ifndef AMS_SIM_ANALYSES_RUN_REPORT_H
#define AMS_SIM_ANALYSES_RUN_REPORT_H

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace ams {

// fraction in [0, 1]; called now and then during sweeps (a transient: the
// fraction of its simulated time)
using Progress = std::function<void(double fraction)>;

// How a transient got through its time: steps accepted (time points), and
// steps tried again smaller because their error was too large or Newton's
// iteration did not converge.
struct StepCounts {
    long accepted = 0;
    long rejected = 0;
    long newton_failures = 0;
};

struct RunReport {
    size_t points = 0;                 // rows handed to the sink
    std::vector<std::string> warnings; // host messages, already counted
    StepCounts steps;                  // transient only
};

} // namespace ams

#endif
