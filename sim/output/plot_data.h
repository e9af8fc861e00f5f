// The points of a plot's curves. A short run is kept as it is. Past a few
// points per pixel column, a run whose scale range is known beforehand is
// kept per column and curve as its first, lowest, highest and last point:
// every peak stays in the picture, gnuplot reads a few thousand points, and
// memory stays bounded however long the run.
#ifndef AMS_SIM_OUTPUT_PLOT_DATA_H
#define AMS_SIM_OUTPUT_PLOT_DATA_H

#include <cstddef>
#include <utility>
#include <vector>

namespace ams {

class PlotData {
public:
    static constexpr size_t kColumns = 1000;
    // first, last: the scale's range; log: columns even in log(x).
    // may_decimate false keeps every point (e.g. a family of curves).
    PlotData(size_t curves, double first, double last, bool log, bool may_decimate, size_t columns = kColumns);

    void add(double x, double outer, const double *ys); // one value per curve
    size_t curves() const { return curves_; }
    bool decimated() const { return decimated_; }

    // Every point, when not decimated.
    size_t points() const { return xs_.size(); }
    double x(size_t p) const { return xs_[p]; }
    double outer(size_t p) const { return outers_[p]; }
    double y(size_t p, size_t curve) const { return ys_[p * curves_ + curve]; }

    // One curve's points in the order they came, when decimated.
    std::vector<std::pair<double, double>> curve(size_t c) const;

private:
    struct Kept {
        double x = 0.0, y = 0.0;
        size_t order = 0; // arrival, to keep the points in sequence
        bool used = false;
    };
    struct Bucket {
        Kept first, low, high, last;
    };

    void start_decimating();
    void bucket(double x, const double *ys, size_t order);
    size_t column_of(double x) const;

    size_t curves_, columns_;
    double lo_, span_;
    bool log_, may_decimate_, descending_;
    bool decimated_ = false;
    size_t arrivals_ = 0;
    std::vector<double> xs_, outers_, ys_; // while not decimated
    std::vector<Bucket> buckets_;          // [column * curves + curve]
};

} // namespace ams

#endif
