// Command line of ams-host and the naming of its output files.
#ifndef AMS_SIM_CLI_OPTIONS_H
#define AMS_SIM_CLI_OPTIONS_H

#include <memory>
#include <string>
#include <vector>

#include "analyses/results.h"
#include "common/expected.h"
#include "netlist/netlist.h"

namespace ams {

struct CliOptions {
    std::string netlist;
    std::vector<std::string> model_dirs; // --models, in the order given
    std::string csv_path;                // -o
    std::string raw_path;                // -r
    std::string plot_path;               // --plot
    bool quiet = false;
    bool help = false;
    bool version = false;
};

// args excludes the program name.
Expected<CliOptions> parse_cli(const std::vector<std::string> &args);

std::string help_text();
std::string version_text();

// One tag per analysis, in netlist order: "op", "dc", "ac", "tran"; a kind
// that repeats is numbered from its second occurrence ("tran2").
std::vector<std::string> analysis_tags(const std::vector<Analysis> &analyses);

// The file for one analysis when several share an output: the tag goes
// before the extension, out.csv -> out.tran.csv (out -> out.tran).
std::string path_for_analysis(const std::string &path, const std::string &tag);

// One file an analysis writes.
struct FileOutput {
    enum class Kind { Csv, Raw, Plot, Measurements };
    Kind kind;
    std::string path;
};
using OutputPlan = std::vector<std::vector<FileOutput>>; // per analysis

// The files each analysis writes for -o, -r and --plot, named as above,
// and beside its CSV file NAME.csv the measurements NAME.meas.csv when
// `measured` says the analysis has some (one flag per analysis).
OutputPlan output_plan(const CliOptions &cli, const std::vector<Analysis> &analyses,
                       const std::vector<std::string> &tags, const std::vector<bool> &measured = {});
// The writer of a points file of the plan (not of measurements).
Expected<std::unique_ptr<ResultSink>> open_output(const FileOutput &file);
// Every file of the plan can be written, and gnuplot is there for plots.
Status check_outputs(const OutputPlan &plan);

} // namespace ams

#endif
