// The outputs of one analysis of a single run, written as its points come:
// its files, its table (or, for a long sweep, a summary) on the terminal,
// then its measurements, as a single ams-host run writes them. A study
// without steps writes through it too, replaying the point's results.
#ifndef AMS_SIM_OUTPUT_PLAIN_OUTPUT_H
#define AMS_SIM_OUTPUT_PLAIN_OUTPUT_H

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "common/expected.h"
#include "measure/measurements.h"
#include "output/output_plan.h"
#include "output/sinks.h"

namespace ams {

class PlainOutput {
public:
    // `separate`: a blank line goes before this analysis's table.
    static Expected<std::unique_ptr<PlainOutput>> open(const AnalysisOutputs &files, std::ostream &table,
                                                       bool separate);
    // Where the analysis's reported signals go.
    ResultSink &points() { return fanout_; }
    // After the analysis: the measurements' lines on the table's stream and
    // their file; `not_made` gets a note for each one that could not be made.
    Status finish(const std::vector<MeasureResult> &measurements, std::vector<std::string> &not_made);
    // The files written, in the order of -o, -r, --plot, measurements.
    std::vector<std::string> written() const;

private:
    explicit PlainOutput(const AnalysisOutputs &files, std::ostream &table) : files_(files), table_(table) {}
    AnalysisOutputs files_;
    std::ostream &table_;
    SinkFanout fanout_;
    std::vector<std::unique_ptr<ResultSink>> sinks_;
};

} // namespace ams

#endif
