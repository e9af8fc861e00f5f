/*
 * Passes result calls on to other sinks: one class repeats each call to several, the other cuts
 * the signals down to the reported ones. Both refer to sinks they do not own, which must outlive
 * their use. ReportedOnly needs begin() before add(), since begin() sets the count that add() cuts
 * by.
 */
#include "output/sinks.h"

#include <algorithm>

namespace ams {

Status SinkFanout::begin(const ResultShape &shape)
{
    for (ResultSink *s : sinks_)
        if (Status st = s->begin(shape); !st)
            return st;
    return ok_status();
}

Status SinkFanout::add(double scale, double outer, const std::vector<double> &values)
{
    for (ResultSink *s : sinks_)
        if (Status st = s->add(scale, outer, values); !st)
            return st;
    return ok_status();
}

Status SinkFanout::add(double scale, double outer, const std::vector<std::complex<double>> &values)
{
    for (ResultSink *s : sinks_)
        if (Status st = s->add(scale, outer, values); !st)
            return st;
    return ok_status();
}

Status SinkFanout::end()
{
    for (ResultSink *s : sinks_)
        if (Status st = s->end(); !st)
            return st;
    return ok_status();
}

Status ReportedOnly::begin(const ResultShape &shape)
{
    ResultShape reported = shape;
    // The limit keeps the resize below from adding blank signals: 5 reported of 3 gives 3, and
    // all_ becomes true.
    reported_ = std::min(shape.reported, shape.signals.size());
    all_ = reported_ == shape.signals.size();
    reported.signals.resize(reported_);
    return to_.begin(reported);
}

Status ReportedOnly::add(double scale, double outer, const std::vector<double> &values)
{
    if (all_)
        return to_.add(scale, outer, values);
    // Reusing the member buffer spares an allocation per point; `values` must hold at least
    // reported_ entries.
    real_.assign(values.begin(), values.begin() + static_cast<long>(reported_));
    return to_.add(scale, outer, real_);
}

Status ReportedOnly::add(double scale, double outer, const std::vector<std::complex<double>> &values)
{
    if (all_)
        return to_.add(scale, outer, values);
    cplx_.assign(values.begin(), values.begin() + static_cast<long>(reported_));
    return to_.add(scale, outer, cplx_);
}

} // namespace ams
