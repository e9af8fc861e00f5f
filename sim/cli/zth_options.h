// Command line of `ams-host zth`: thermal impedance tools.
#ifndef AMS_SIM_CLI_ZTH_OPTIONS_H
#define AMS_SIM_CLI_ZTH_OPTIONS_H

#include <string>
#include <vector>

#include "common/expected.h"

namespace ams {

struct ZthOptions {
    std::string command; // step, fit, cauer, foster, structure, pulse
    std::string input;   // the deck (step) or the CSV file
    std::string out;     // --out FILE.csv
    std::string plot;    // --plot FILE.png|svg
    std::string subckt;  // --subckt FILE: the network as .subckt NAME in ref
    std::string name = "zth";
    // step
    std::string power_node;
    double power = 0.0;
    std::string at_node;
    std::vector<std::string> model_dirs;
    double reltol = 0.0; // 0: the step's default
    // step and pulse: the time or pulse-length range; 0: chosen
    double from = 0.0, to = 0.0;
    int per_decade = 20;
    // fit
    int terms = 0, max_terms = 12;
    // structure: what the input file holds
    std::string kind = "curve";
    // pulse
    std::vector<double> duty{0.5, 0.2, 0.1, 0.05, 0.02, 0.01};
    bool quiet = false;
    bool help = false;
};

// args excludes "ams-host zth".
Expected<ZthOptions> parse_zth_cli(const std::vector<std::string> &args);
std::string zth_help_text();

} // namespace ams

#endif
