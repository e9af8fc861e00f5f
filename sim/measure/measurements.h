// The measurements a deck asks of one analysis (.meas of its kind), made as
// its points stream by: memory stays bounded whatever the run's length.
#ifndef AMS_SIM_MEASURE_MEASUREMENTS_H
#define AMS_SIM_MEASURE_MEASUREMENTS_H

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "results/results.h"
#include "netlist/netlist.h"

namespace ams {

struct MeasureResult {
    std::string name;
    bool made = false;
    double value = 0.0;
    // What ngspice prints beside the value: "at" (MAX, MIN), "from" and
    // "to" (PP, AVG, RMS, INTEG), "targ" and "trig" (TRIG ... TARG).
    std::vector<std::pair<std::string, double>> details;
    std::string why_not; // when not made: e.g. "V(out) never crosses 5"
    SourceLocation where;
};

class MeasurementSink : public ResultSink {
public:
    // Those of `all` that measure an analysis of `kind`.
    MeasurementSink(const std::vector<Measurement> &all, Analysis::Kind kind);
    ~MeasurementSink() override;

    bool empty() const { return measures_.empty(); }
    // The signals the analysis must sample for them.
    std::vector<std::string> watched() const;

    Status begin(const ResultShape &shape) override;
    Status add(double scale, double outer, const std::vector<double> &values) override;
    Status add(double scale, double outer, const std::vector<std::complex<double>> &values) override;
    Status end() override;

    // After end(): one per measurement, in the deck's order.
    const std::vector<MeasureResult> &results() const { return results_; }

private:
    class Measure;
    template <class T>
    Status point(double scale, double outer, const std::vector<T> &values);

    std::vector<std::unique_ptr<Measure>> measures_;
    std::vector<MeasureResult> results_;
    double outer_ = 0.0; // the outer source's value at the last point
    bool outer_known_ = false;
};

// "name                =  1.234560e-03 at=  5.000000e-04", as ngspice prints it.
std::string measurement_line(const MeasureResult &r);
// "deck.cir:12:1: measurement NAME not made: why".
std::string measurement_note(const MeasureResult &r);

} // namespace ams

#endif
