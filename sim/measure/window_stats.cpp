/*
 * Gathers extremes and integrals over a range of the scale without storing the points. next() adds
 * the range's ends where they fall inside a segment, take() updates the running values, and two
 * quadratures integrate the signal and its square. Points must come in sweep order, with first()
 * opening each run.
 */
#include "measure/window_stats.h"

#include <algorithm>
#include <cmath>

namespace ams {

namespace {

// The tolerance is relative, so rounding in the scale does not break up evenly spaced points.
bool same_width(double a, double b) { return std::fabs(a - b) <= 1e-9 * std::max(std::fabs(a), std::fabs(b)); }

} // namespace

void Quadrature::flush()
{
    if (n_ == 3)
        sum_ += std::fabs(xs_[1] - xs_[0]) / 3.0 * (ys_[0] + 4.0 * ys_[1] + ys_[2]);
    else if (n_ == 2)
        sum_ += 0.5 * std::fabs(xs_[1] - xs_[0]) * (ys_[0] + ys_[1]);
    if (n_ > 1) {
        xs_[0] = xs_[n_ - 1];
        ys_[0] = ys_[n_ - 1];
        n_ = 1;
    }
}

void Quadrature::add(double x, double y)
{
    // The rules for several intervals need equal widths, so a point at another spacing closes the
    // group first.
    if (n_ >= 2 && !same_width(std::fabs(x - xs_[n_ - 1]), std::fabs(xs_[1] - xs_[0])))
        flush();
    xs_[n_] = x;
    ys_[n_] = y;
    if (++n_ == 4) {
        // Four points close a group of three intervals; with height 1 and width 1 this adds 0.375
        // * 8 = 3.
        sum_ += 0.375 * std::fabs(xs_[1] - xs_[0]) * (ys_[0] + 3.0 * ys_[1] + 3.0 * ys_[2] + ys_[3]);
        xs_[0] = xs_[3];
        ys_[0] = ys_[3];
        n_ = 1;
    }
}

double Quadrature::total()
{
    // Asking twice is harmless, since flush() leaves one point and that adds nothing.
    flush();
    return sum_;
}

WindowStats::WindowStats(bool has_from, double from, bool has_to, double to)
{
    if (has_from)
        lo_ = from;
    if (has_to)
        hi_ = to;
}

double WindowStats::span() const { return std::fabs(last_x_ - first_x_); }

void WindowStats::take(double x, double y)
{
    if (points_ == 0 || y < low_) {
        low_ = y;
        low_at_ = x;
    }
    if (points_ == 0 || y > high_) {
        high_ = y;
        high_at_ = x;
    }
    if (points_ == 0)
        first_x_ = x;
    else
        trapezoidal_ += 0.5 * std::fabs(x - last_x_) * (y + last_y_);
    ++points_;
    last_x_ = x;
    last_y_ = y;
    integral_.add(x, y);
    square_.add(x, y * y);
}

void WindowStats::first(double x, double y)
{
    if (inside(x))
        take(x, y);
}

void WindowStats::next(double x0, double y0, double x1, double y1)
{
    if (x1 == x0) {
        if (inside(x1))
            take(x1, y1);
        return;
    }
    // The range's ends inside the segment, in the segment's direction.
    double ends[2];
    int n = 0;
    for (double e : {lo_, hi_})
        if (std::isfinite(e) && (e - x0) * (e - x1) < 0.0)
            ends[n++] = e;
    if (n == 2 && (ends[1] - ends[0]) * (x1 - x0) < 0.0)
        std::swap(ends[0], ends[1]);
    for (int k = 0; k < n; ++k) {
        const double w = (ends[k] - x0) / (x1 - x0);
        take(ends[k], y0 + (y1 - y0) * w);
    }
    if (inside(x1))
        take(x1, y1);
}

} // namespace ams
