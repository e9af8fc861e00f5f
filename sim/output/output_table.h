// Aligned tables of results on a stream: an operating point, a sweep (or a
// summary of a long one), and a study's points.
#ifndef AMS_SIM_OUTPUT_OUTPUT_TABLE_H
#define AMS_SIM_OUTPUT_OUTPUT_TABLE_H

#include <complex>
#include <ostream>
#include <vector>

#include "common/expected.h"
#include "output/stepped_results.h"
#include "results/results.h"

namespace ams {

// Operating point: one row per signal, name, value and unit aligned.
void write_op_table(std::ostream &out, const Results &results);
// Sweep: the scale (and a nested .dc's outer source) then one column per
// signal (complex: re and im columns). Tables never show a negative zero.
void write_sweep_table(std::ostream &out, const Results &results);

// What the terminal shows of an analysis: its table, or, for a sweep of
// more than `max_rows` points, a summary (each signal's lowest and highest
// value, where they occur, and its final value) that says how to get every
// point. Memory stays bounded by max_rows.
class TerminalWriter : public ResultSink {
public:
    static constexpr size_t kMaxRows = 10000;
    explicit TerminalWriter(std::ostream &out, size_t max_rows = kMaxRows);
    Status begin(const ResultShape &shape) override;
    Status add(double scale, double outer, const std::vector<double> &values) override;
    Status add(double scale, double outer, const std::vector<std::complex<double>> &values) override;
    Status end() override;

private:
    struct Extremes {
        double low, low_at, high, high_at, last;
    };
    void track(double scale, size_t signal, double v);
    template <class T>
    void keep(double scale, double outer, const std::vector<T> &values, std::vector<std::vector<T>> &rows);

    std::ostream &out_;
    size_t max_rows_;
    Results table_;
    size_t points_ = 0;
    std::vector<Extremes> extremes_;
};

// A study's operating points: one row per point, its step values then the
// signals. Its sweeps: each point's rows led by its step values, a blank
// line between points.
void write_stepped_op_table(std::ostream &out, const SteppedResults &results);
void write_stepped_sweep_table(std::ostream &out, const SteppedResults &results);
// Sweeps of more than TerminalWriter::kMaxRows rows in all: for each point
// and signal its lowest and highest value, where, and its last, as a single
// run's summary shows them.
void write_stepped_sweep_summary(std::ostream &out, const SteppedResults &results);

// On the terminal: one row per point, the step values, then each
// measurement ("-" where it could not be made).
void write_stepped_measurements_table(std::ostream &out, const SteppedMeasurements &measured);

} // namespace ams

#endif
