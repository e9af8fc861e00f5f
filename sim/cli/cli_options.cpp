#include "cli/cli_options.h"

#include <cctype>
#include <map>

namespace ams {

namespace {

bool has_extension(const std::string &path, const char *a, const char *b)
{
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return false;
    std::string ext = path.substr(dot + 1);
    for (char &c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == a || ext == b;
}

} // namespace

Expected<CliOptions> parse_cli(const std::vector<std::string> &args)
{
    CliOptions o;
    bool options_done = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        if (options_done || a.empty() || a[0] != '-' || a == "-") {
            if (!o.netlist.empty())
                return Error{"more than one netlist given: '" + o.netlist + "' and '" + a + "'"};
            o.netlist = a;
            continue;
        }
        if (a == "--") {
            options_done = true;
            continue;
        }
        if (a == "--help" || a == "-h") {
            o.help = true;
            continue;
        }
        if (a == "--version") {
            o.version = true;
            continue;
        }
        if (a == "--quiet" || a == "-q") {
            o.quiet = true;
            continue;
        }
        // Options with a value: "-o FILE", "--plot FILE" or "--plot=FILE".
        static const std::map<std::string, std::string CliOptions::*> with_value = {
            {"-o", &CliOptions::csv_path},
            {"-r", &CliOptions::raw_path},
            {"--plot", &CliOptions::plot_path},
        };
        std::string name = a, value;
        bool inline_value = false;
        const size_t eq = a.find('=');
        if (a.compare(0, 2, "--") == 0 && eq != std::string::npos) {
            name = a.substr(0, eq);
            value = a.substr(eq + 1);
            inline_value = true;
        }
        const bool is_models = name == "--models";
        if (!is_models && !with_value.count(name))
            return Error{"unknown option '" + a + "' (see --help)"};
        if (!inline_value) {
            if (i + 1 >= args.size())
                return Error{"option '" + name + "' needs a value"};
            value = args[++i];
        }
        if (value.empty())
            return Error{"option '" + name + "' needs a non-empty value"};
        if (is_models)
            o.model_dirs.push_back(value);
        else
            o.*with_value.at(name) = value;
    }
    if (o.help || o.version)
        return o;
    if (o.netlist.empty())
        return Error{"no netlist given (see --help)"};
    if (!o.plot_path.empty() && !has_extension(o.plot_path, "png", "svg"))
        return Error{"--plot file '" + o.plot_path + "' must end in .png or .svg"};
    return o;
}

std::string version_text() { return std::string("ams-host ") + AMS_VERSION + "\n"; }

std::string help_text()
{
    return R"(Usage: ams-host [options] NETLIST

Runs every analysis of a SPICE-style netlist (.op, .dc, .ac, .tran) on a
circuit of R, C, L, V, I and G elements and compiled plug-in instances
(N<name> node... MODEL [generic=value ...] [input=V(node[,node])]).

Options:
  --models DIR     look for plug-ins (MODEL.so and MODEL.json) in DIR first;
                   may be repeated. Then AMS_MODEL_PATH (colon-separated),
                   the netlist's folder and the built-in model folder.
  -o FILE.csv      write results as CSV (AC: re(...) and im(...) columns)
  -r FILE.raw      write results in the ASCII raw waveform format
  --plot FILE      draw sweeps with gnuplot; FILE ends in .png or .svg
                   (AC: magnitude in dB and phase in degrees)
  -q, --quiet      no progress bar and no notes on stderr
  -h, --help       show this help
  --version        show the version

An operating point is printed as a table on stdout. A sweep is printed as
a table on stdout unless -o, -r or --plot is given. When a netlist has
several analyses, each output file gets the analysis name before its
extension: out.csv becomes out.op.csv, out.ac.csv, out.tran.csv (a repeated
kind is numbered: out.tran2.csv). Plots are drawn for sweeps only.

Exit status: 0 on success, 1 on a netlist or simulation error, 2 on a
command-line error.

Examples:
  ams-host examples/thermal_network.cir
  ams-host -o out.csv -r out.raw --plot out.png examples/thermal_network.cir
  ams-host --models build/models --plot heat.svg examples/multi_instance.cir
)";
}

std::vector<std::string> analysis_tags(const std::vector<Analysis> &analyses)
{
    std::map<std::string, int> seen;
    std::vector<std::string> tags;
    for (const Analysis &a : analyses) {
        std::string kind = a.kind == Analysis::Kind::Op   ? "op"
                           : a.kind == Analysis::Kind::Dc ? "dc"
                           : a.kind == Analysis::Kind::Ac ? "ac"
                                                          : "tran";
        const int n = ++seen[kind];
        tags.push_back(n == 1 ? kind : kind + std::to_string(n));
    }
    return tags;
}

std::string path_for_analysis(const std::string &path, const std::string &tag)
{
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    const size_t name_start = slash == std::string::npos ? 0 : slash + 1;
    // A leading dot ("dir/.hidden") is part of the name, not an extension.
    if (dot == std::string::npos || dot <= name_start)
        return path + "." + tag;
    return path.substr(0, dot) + "." + tag + path.substr(dot);
}

} // namespace ams
