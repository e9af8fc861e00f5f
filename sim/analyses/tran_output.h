// The rows a transient hands on: every accepted time point from tstart on,
// or with .options interp the tstep grid from tstart (and tstop), or with
// .options logpoints=N tstart then N times per decade from tstep (and
// tstop), as Zth(t) is read; each grid time interpolated linearly between
// the accepted points around it.
#ifndef AMS_SIM_ANALYSES_TRAN_OUTPUT_H
#define AMS_SIM_ANALYSES_TRAN_OUTPUT_H

#include <vector>

#include "analyses/analyses.h"

namespace ams {

class TransientOutput {
public:
    // log_points: per decade; 0 for the linear grid of interp.
    TransientOutput(const AnalysisJob &job, bool interp, int log_points = 0);
    // An accepted time point, x its solution; times increase. Its signals
    // are sampled here, into rows kept from point to point.
    Status accepted(double t, const std::vector<double> &x);

private:
    Status emit_grid_until(double t, const std::vector<double> &row);
    double grid_time() const;

    const AnalysisJob &job_;
    double tstart_, tstep_, tstop_;
    bool interp_;
    bool have_last_ = false;
    double last_t_ = 0.0;
    std::vector<double> row_, last_row_, blend_;
    double grid_index_ = 0.0; // the next grid time to emit: tstart + index * tstep
    int log_points_ = 0;
    double log_first_ = 0.0; // the log grid's decade index of its first time after tstart
    bool stop_emitted_ = false;
};

} // namespace ams

#endif
