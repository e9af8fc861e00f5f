// Command line of ams-host; the naming of its output files is in
// output/output_plan.h.
#ifndef AMS_SIM_CLI_CLI_OPTIONS_H
#define AMS_SIM_CLI_CLI_OPTIONS_H

#include <memory>
#include <string>
#include <vector>

#include "output/output_plan.h"
#include "common/expected.h"
#include "netlist/netlist.h"

namespace ams {

struct CliOptions {
    std::string netlist;
    std::vector<std::string> model_dirs; // --models, in the order given
    std::string csv_path;                // -o
    std::string raw_path;                // -r
    std::string plot_path;               // --plot
    size_t jobs = 0;                     // -j; 0: every core
    double point_timeout = 0.0;          // --point-timeout seconds; 0: none
    bool sharded = false;                // --shard K/N
    size_t shard_k = 1, shard_n = 1;
    std::string part_path; // --part; empty: the default name
    bool quiet = false;
    bool fatal_model_errors = false; // --fatal-model-errors
    bool help = false;
    bool version = false;
};

// args excludes the program name.
Expected<CliOptions> parse_cli(const std::vector<std::string> &args);

// ams-host merge [-o FILE.csv] [-r FILE.raw] [--plot FILE] [-q] PART...
struct MergeOptions {
    std::vector<std::string> parts;
    std::string csv_path, raw_path, plot_path;
    bool quiet = false;
    bool help = false;
};
// args excludes "ams-host merge".
Expected<MergeOptions> parse_merge_cli(const std::vector<std::string> &args);
std::string merge_help_text();

std::string help_text();
std::string version_text();

// The part file a shard writes unless --part names one: the netlist's name
// without its extension, then ".part-K-of-N", in the current folder.
std::string default_part_path(const std::string &netlist, size_t k, size_t n);

} // namespace ams

#endif
