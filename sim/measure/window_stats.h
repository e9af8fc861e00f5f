// MAX, MIN, PP, AVG, RMS and INTEG of one signal over a range of the scale
// (FROM= to TO=, the whole sweep by default), taken as the points come. The
// range's ends, when they fall between points, are interpolated. INTEG and
// RMS integrate as ngspice does: Simpson's rules (three-eighths over three
// equal intervals, one-third over two) along evenly spaced points, the
// trapezoidal rule elsewhere; AVG is the trapezoidal integral over the span.
#ifndef AMS_SIM_MEASURE_WINDOW_STATS_H
#define AMS_SIM_MEASURE_WINDOW_STATS_H

#include <limits>

namespace ams {

// An integral along points that come one at a time.
class Quadrature {
public:
    void add(double x, double y);
    double total(); // what came so far

private:
    void flush(); // integrates the points kept, the last one kept as the next start

    double xs_[4] = {}, ys_[4] = {};
    int n_ = 0;
    double sum_ = 0.0;
};

class WindowStats {
public:
    WindowStats(bool has_from, double from, bool has_to, double to);

    // The first point of a run of the sweep, then each next one.
    void first(double x, double y);
    void next(double x0, double y0, double x1, double y1);

    bool empty() const { return points_ == 0; }
    bool spans() const { return points_ > 1 && first_x_ != last_x_; }
    double low() const { return low_; }
    double low_at() const { return low_at_; }
    double high() const { return high_; }
    double high_at() const { return high_at_; }
    double first_x() const { return first_x_; }
    double last_x() const { return last_x_; }
    double span() const;
    double trapezoidal() const { return trapezoidal_; }
    double integral() { return integral_.total(); }
    double integral_of_square() { return square_.total(); }

private:
    bool inside(double x) const { return x >= lo_ && x <= hi_; }
    void take(double x, double y);

    double lo_ = -std::numeric_limits<double>::infinity();
    double hi_ = std::numeric_limits<double>::infinity();
    long points_ = 0;
    double low_ = 0.0, low_at_ = 0.0, high_ = 0.0, high_at_ = 0.0;
    double first_x_ = 0.0, last_x_ = 0.0, last_y_ = 0.0;
    double trapezoidal_ = 0.0;
    Quadrature integral_, square_;
};

} // namespace ams

#endif
