// The deck's outputs with par() columns among them. The analysis samples
// the plain outputs and the expressions' inputs; this sink hands its points
// on with the outputs in the deck's order, each par() computed from its
// inputs at every point, and every other sampled signal after them.
#ifndef AMS_SIM_RESULTS_COMPUTED_COLUMNS_H
#define AMS_SIM_RESULTS_COMPUTED_COLUMNS_H

#include <string>
#include <vector>

#include "netlist/netlist.h"
#include "netlist/signal_expression.h"
#include "results/results.h"

namespace ams {

class ComputedColumns : public ResultSink {
public:
    // `outputs` and `computed` as the netlist holds them; both outlive this.
    ComputedColumns(const std::vector<std::string> &outputs, const std::vector<ComputedOutput> &computed,
                    ResultSink &next);

    // What the analysis must sample as its outputs: the plain outputs, then
    // each input of a par() not among them.
    const std::vector<std::string> &sampled() const { return sampled_; }

    Status begin(const ResultShape &shape) override;
    Status add(double scale, double outer, const std::vector<double> &values) override;
    // An expression of complex signals is not computed (the reader refuses
    // par() in a deck with .ac).
    Status add(double scale, double outer, const std::vector<std::complex<double>> &values) override;
    Status end() override { return next_.end(); }

private:
    static constexpr size_t kComputed = static_cast<size_t>(-1);
    struct Column {
        size_t source = kComputed; // the analysis's column; kComputed: a par()
        const ComputedOutput *computed = nullptr;
        std::vector<size_t> inputs = {}; // the analysis's columns of its _s0, _s1, ...
    };

    const std::vector<std::string> &outputs_;
    const std::vector<ComputedOutput> &computed_;
    ResultSink &next_;
    std::vector<std::string> sampled_;
    std::vector<Column> columns_;
    std::vector<double> row_, inputs_;
    SignalExpression expression_;
};

} // namespace ams

#endif
