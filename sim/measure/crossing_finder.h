// Where a signal crosses a level (or another signal) for the n-th time, or
// the last time, in the direction asked for, at or after a delay and within
// a range, found segment by segment as the points come.
#ifndef AMS_SIM_MEASURE_CROSSING_FINDER_H
#define AMS_SIM_MEASURE_CROSSING_FINDER_H

#include <string>

#include "netlist/netlist.h"

namespace ams {

class CrossingFinder {
public:
    // The range bounds the scale values a crossing may have (WHEN's FROM=
    // and TO=); an event without one is searched over the whole sweep.
    CrossingFinder(const MeasureEvent &event, bool has_from, double from, bool has_to, double to);

    // The segment between two consecutive points, d the signal minus the
    // level at each end. True when it holds the crossing sought (for LAST,
    // the latest so far); its place is then at fraction fraction() of it.
    bool segment(double x0, double d0, double x1, double d1);

    bool found() const { return found_; }
    double x() const { return x_; }
    double fraction() const { return fraction_; }
    long crossings() const { return counted_; }
    // "rising", "falling" or "" for any direction.
    const char *edge_word() const;
    long wanted() const { return event_.count; }

private:
    MeasureEvent event_;
    double lo_, hi_;
    long counted_ = 0;
    bool found_ = false;
    double x_ = 0.0, fraction_ = 0.0;
};

} // namespace ams

#endif
