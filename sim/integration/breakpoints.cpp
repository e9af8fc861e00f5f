/*
 * Merges the waveform sources' corners with tstart and tstop, holding one pending corner per
 * source; next_after() joins times too close together and caches the result.
 */
#include "integration/breakpoints.h"

#include <algorithm>

namespace ams {

Breakpoints::Breakpoints(const Circuit &c, const TranTiming &timing, double tstart, double gap)
    : tstart_(tstart), tstop_(timing.tstop), gap_(gap)
{
    for (const IndependentSource &s : c.sources) {
        if (s.wave.kind == Waveform::Kind::None)
            continue;
        cursors_.emplace_back(s.wave, timing);
        next_.push_back(-1.0);
    }
}

double Breakpoints::first_after(double x)
{
    double next = tstop_;
    if (tstart_ > x)
        next = std::min(next, tstart_);
    for (size_t k = 0; k < cursors_.size(); ++k) {
        // The constructor's -1 makes the first look-up for x from 0 up ask the cursor.
        if (!(next_[k] > x))
            next_[k] = cursors_[k].next_after(x);
        next = std::min(next, next_[k]);
    }
    return next;
}

double Breakpoints::next_after(double t)
{
    if (t < cached_)
        return cached_;
    double b = first_after(t + time_resolution(t, gap_));
    // With a gap of 1, corners at 10, 10.5 and 11.2 chain into 11.2, each compared with the one
    // before.
    for (double c; b < tstop_ && (c = first_after(b)) <= b + time_resolution(b, gap_);)
        b = c;
    if (tstop_ - b <= time_resolution(tstop_, gap_))
        b = tstop_;
    cached_ = b;
    return b;
}

} // namespace ams
