// The files each analysis of a deck writes: -o, -r and --plot named per
// analysis when several share them, the measurements beside the CSV.
#ifndef AMS_SIM_OUTPUT_OUTPUT_PLAN_H
#define AMS_SIM_OUTPUT_OUTPUT_PLAN_H

#include <string>
#include <vector>

#include "common/expected.h"
#include "netlist/netlist.h"
#include "results/results.h"

namespace ams {

// What one analysis writes: files (empty: none), its measurements beside
// its CSV, and whether its table goes to standard output.
struct AnalysisOutputs {
    std::string csv, raw, plot, meas;
    bool table = false;
};

// One tag per analysis, in netlist order: "op", "dc", "ac", "tran"; a kind
// that repeats is numbered from its second occurrence ("tran2").
std::vector<std::string> analysis_tags(const std::vector<Analysis::Kind> &analyses);
std::vector<std::string> analysis_tags(const std::vector<Analysis> &analyses);
std::vector<Analysis::Kind> analysis_kinds(const std::vector<Analysis> &analyses);

// The file for one analysis when several share an output: the tag goes
// before the extension, out.csv -> out.tran.csv (out -> out.tran).
std::string path_for_analysis(const std::string &path, const std::string &tag);

// What each analysis writes for -o, -r and --plot, named as above, and
// beside its CSV file NAME.csv the measurements NAME.meas.csv when
// `measured` says it has some (one flag per analysis); an operating point is
// printed always, a sweep when no file is asked for.
using OutputPlan = std::vector<AnalysisOutputs>; // per analysis
OutputPlan output_plan(const std::string &csv_path, const std::string &raw_path, const std::string &plot_path,
                       const std::vector<Analysis::Kind> &analyses, const std::vector<bool> &measured = {});
// Every file of the plan can be written, and gnuplot is there for plots.
Status check_outputs(const OutputPlan &plan);

} // namespace ams

#endif
