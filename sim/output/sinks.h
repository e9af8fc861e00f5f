// Plumbing between an analysis and its writers: one stream of points to
// several sinks, and the reported signals alone for the writers of a deck's
// outputs (the rest were sampled for its measurements).
#ifndef AMS_SIM_OUTPUT_SINKS_H
#define AMS_SIM_OUTPUT_SINKS_H

#include <complex>
#include <vector>

#include "results/results.h"

namespace ams {

// Hands every call to each sink in turn; the first failure stops it.
class SinkFanout : public ResultSink {
public:
    void attach(ResultSink &sink) { sinks_.push_back(&sink); }
    Status begin(const ResultShape &shape) override;
    Status add(double scale, double outer, const std::vector<double> &values) override;
    Status add(double scale, double outer, const std::vector<std::complex<double>> &values) override;
    Status end() override;

private:
    std::vector<ResultSink *> sinks_;
};

// Passes on the shape's first `reported` signals and their values only.
class ReportedOnly : public ResultSink {
public:
    explicit ReportedOnly(ResultSink &to) : to_(to) {}
    Status begin(const ResultShape &shape) override;
    Status add(double scale, double outer, const std::vector<double> &values) override;
    Status add(double scale, double outer, const std::vector<std::complex<double>> &values) override;
    Status end() override { return to_.end(); }

private:
    ResultSink &to_;
    size_t reported_ = 0;
    bool all_ = true;
    std::vector<double> real_;
    std::vector<std::complex<double>> cplx_;
};

} // namespace ams

#endif
