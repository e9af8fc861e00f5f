// What an analysis hands on: the shape of its table, known before the first
// point, then one row per point, streamed to a sink as it is computed.
// Signal names: "V(node)", "I(vsrc)" for a voltage source's branch current,
// "<inst>.<quantity>" for a plug-in quantity, "<inst>.flow(<pin>)" for a
// pin flow; instance and node names as in the netlist (nodes lower-case).
#ifndef AMS_SIM_RESULTS_RESULTS_H
#define AMS_SIM_RESULTS_RESULTS_H

#include <complex>
#include <string>
#include <vector>

#include "common/expected.h"
#include "netlist/netlist.h"

namespace ams {

struct Signal {
    std::string name;
    // "V", "A"; "K" and "W" on thermal nodes and pins; "" for a plug-in
    // quantity of no known nature
    std::string unit;
};

struct ResultShape {
    Analysis::Kind analysis = Analysis::Kind::Op;
    std::string title;       // netlist title
    std::string scale_name;  // "time", "frequency", the swept source's name; empty for op
    bool is_complex = false; // ac
    std::vector<Signal> signals;
    // The first `reported` signals are the deck's outputs; the rest are
    // sampled only for its measurements.
    size_t reported = 0;
    // A .dc sweep of two sources: the outer source (the inner one is the
    // scale). Empty otherwise.
    std::string outer_name;
    // The scale's range as the analysis will cover it (transient: tstart to
    // tstop), so that a sink can lay out a picture before the points come.
    double scale_first = 0.0, scale_last = 0.0;
};

// Receives one analysis: begin, then every point in order, then end. A
// failed call stops the analysis with that error.
class ResultSink {
public:
    virtual ~ResultSink() = default;
    virtual Status begin(const ResultShape &shape) = 0;
    // `outer`: the outer source's value in a nested .dc, else 0.
    virtual Status add(double scale, double outer, const std::vector<double> &values) = 0;
    virtual Status add(double scale, double outer, const std::vector<std::complex<double>> &values) = 0;
    virtual Status end() = 0;
};

// A whole analysis in memory, for small runs and tests.
struct Results : ResultShape {
    std::vector<double> scale;                           // one per point (op: one point, 0)
    std::vector<double> outer;                           // nested .dc only
    std::vector<std::vector<double>> real;               // [point][signal], when !is_complex
    std::vector<std::vector<std::complex<double>>> cplx; // [point][signal], when is_complex
    std::vector<std::string> warnings;                   // host messages, already counted
};

// Keeps every point of the reported signals in a Results.
class ResultTable : public ResultSink {
public:
    explicit ResultTable(Results &into) : r_(into) {}
    Status begin(const ResultShape &shape) override;
    Status add(double scale, double outer, const std::vector<double> &values) override;
    Status add(double scale, double outer, const std::vector<std::complex<double>> &values) override;
    Status end() override { return ok_status(); }

private:
    Results &r_;
};

// "op", "dc", "ac", "tran": the kind as files and messages name it.
const char *analysis_name(Analysis::Kind kind);
// The kind of that name; false when it names none.
bool analysis_named(const std::string &name, Analysis::Kind &kind);

// Replays a table into a sink, as an analysis would have streamed it.
Status replay(const Results &results, ResultSink &sink);

} // namespace ams

#endif
