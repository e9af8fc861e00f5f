/*
 * Collects curve points, first as plain arrays and, past a threshold, as per-column summaries.
 * add() numbers each arrival and, once the arrays are full, moves them into buckets for good.
 * Readers must ask decimated() first: points(), x() and y() serve the arrays, curve() the buckets,
 * and only one of the two holds data.
 */
#include "output/plot_data.h"

#include <algorithm>
#include <cmath>

namespace ams {

namespace {

// Points per column kept as they are before a run is decimated.
constexpr size_t kPointsPerColumn = 4;

} // namespace

PlotData::PlotData(size_t curves, double first, double last, bool log, bool may_decimate, size_t columns)
    : curves_(curves), columns_(std::max<size_t>(columns, 1)), log_(log), descending_(last < first)
{
    double a = std::min(first, last), b = std::max(first, last);
    if (log_ && a > 0.0) {
        a = std::log(a);
        b = std::log(b);
    } else {
        log_ = false;
    }
    lo_ = a;
    span_ = b - a;
    // An empty or non-finite range cannot be divided into columns, so such a run keeps every
    // point.
    may_decimate_ = may_decimate && std::isfinite(span_) && span_ > 0.0;
}

size_t PlotData::column_of(double x) const
{
    const double u = ((log_ ? std::log(x) : x) - lo_) / span_;
    // The negated test also sends NaN to column 0. Over a linear 0 to 10 with 1000 columns, x =
    // 2.5 gives 250, and x = 10 gives 1000, held to 999.
    if (!(u > 0.0))
        return 0;
    const double c = std::floor(u * static_cast<double>(columns_));
    return c >= static_cast<double>(columns_) ? columns_ - 1 : static_cast<size_t>(c);
}

void PlotData::bucket(double x, const double *ys, size_t order)
{
    Bucket *row = &buckets_[column_of(x) * curves_];
    for (size_t c = 0; c < curves_; ++c) {
        const double y = ys[c];
        if (!std::isfinite(y))
            continue; // drawn as a gap when kept whole; here it would only hide the extremes
        Bucket &b = row[c];
        const Kept k{x, y, order, true};
        if (!b.first.used)
            b.first = b.low = b.high = k;
        if (y < b.low.y)
            b.low = k;
        if (y > b.high.y)
            b.high = k;
        b.last = k;
    }
}

void PlotData::start_decimating()
{
    decimated_ = true;
    buckets_.assign(columns_ * curves_, Bucket{});
    // Nothing has been dropped yet, so a point's index is also its arrival number.
    for (size_t p = 0; p < xs_.size(); ++p)
        bucket(xs_[p], &ys_[p * curves_], p);
    xs_.clear();
    xs_.shrink_to_fit();
    outers_.clear();
    outers_.shrink_to_fit();
    ys_.clear();
    ys_.shrink_to_fit();
}

void PlotData::add(double x, double outer, const double *ys)
{
    const size_t order = arrivals_++;
    // With 1000 columns, the 4001st point makes the switch.
    if (!decimated_ && may_decimate_ && xs_.size() >= kPointsPerColumn * columns_)
        start_decimating();
    if (decimated_) {
        bucket(x, ys, order);
        return;
    }
    xs_.push_back(x);
    outers_.push_back(outer);
    ys_.insert(ys_.end(), ys, ys + curves_);
}

std::vector<std::pair<double, double>> PlotData::curve(size_t c) const
{
    std::vector<std::pair<double, double>> out;
    for (size_t k = 0; k < columns_; ++k) {
        const size_t column = descending_ ? columns_ - 1 - k : k;
        const Bucket &b = buckets_[column * curves_ + c];
        if (!b.first.used)
            continue;
        // One point may fill several roles; sorting by arrival puts its copies side by side so the
        // loop can drop them. Arrivals 5, 9, 5, 9 yield just 5 and 9.
        Kept kept[4] = {b.first, b.low, b.high, b.last};
        std::sort(std::begin(kept), std::end(kept), [](const Kept &a, const Kept &z) { return a.order < z.order; });
        for (size_t i = 0; i < 4; ++i)
            if (i == 0 || kept[i].order != kept[i - 1].order)
                out.emplace_back(kept[i].x, kept[i].y);
    }
    return out;
}

} // namespace ams
