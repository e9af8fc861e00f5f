#include "analyses/tran_output.h"

#include <algorithm>
#include <cmath>

namespace ams {

TransientOutput::TransientOutput(const AnalysisJob &job, bool interp, int log_points)
    : job_(job), tstart_(job.analysis.tstart), tstep_(job.analysis.tstep), tstop_(job.analysis.tstop),
      interp_(interp || log_points > 0), log_points_(log_points)
{
    if (log_points_ > 0 && tstart_ >= tstep_)
        log_first_ = std::floor(log_points_ * std::log10(tstart_ / tstep_)) + 1.0;
}

double TransientOutput::grid_time() const
{
    if (log_points_ > 0) {
        // tstart, then tstep * 10^(j/N) from the first j past tstart.
        if (grid_index_ == 0.0)
            return tstart_;
        const double j = log_first_ + grid_index_ - 1.0;
        const double g = tstep_ * std::pow(10.0, j / log_points_);
        return std::fabs(g - tstop_) <= 1e-9 * g ? tstop_ : g;
    }
    // Counted, not summed, so the grid does not drift over a long run.
    const double g = tstart_ + grid_index_ * tstep_;
    // The grid's last time within rounding of tstop is tstop itself.
    return std::fabs(g - tstop_) <= 1e-9 * tstep_ ? tstop_ : g;
}

Status TransientOutput::emit_grid_until(double t, const std::vector<double> &row)
{
    while (!stop_emitted_) {
        // A grid that does not divide the run ends with tstop.
        const double g = std::min(grid_time(), tstop_);
        if (g > t)
            break;
        if (g == t || !have_last_) {
            if (Status s = emit(job_, g, 0.0, row); !s)
                return s;
        } else {
            const double w = (g - last_t_) / (t - last_t_);
            blend_.resize(row.size());
            for (size_t k = 0; k < row.size(); ++k)
                blend_[k] = last_row_[k] + w * (row[k] - last_row_[k]);
            if (Status s = emit(job_, g, 0.0, blend_); !s)
                return s;
        }
        stop_emitted_ = g >= tstop_;
        grid_index_ += 1.0;
    }
    return ok_status();
}

Status TransientOutput::accepted(double t, const std::vector<double> &x)
{
    sample_into(job_.circuit, job_.signals, x, row_);
    Status s = ok_status();
    if (interp_)
        s = emit_grid_until(t, row_);
    else if (t >= tstart_)
        s = emit(job_, t, 0.0, row_);
    have_last_ = true;
    last_t_ = t;
    row_.swap(last_row_);
    return s;
}

} // namespace ams
