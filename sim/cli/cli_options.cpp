#include "cli/cli_options.h"

#include <cctype>
#include <map>
#include <memory>

#include <CLI/CLI.hpp>

#include "output/output.h"

namespace ams {

namespace {

const char *const kDescription = R"(Runs every analysis of a SPICE-style netlist (.op, .dc, .ac, .tran) on a
circuit of R, C, L, V, I, E, F, G and H elements and compiled plug-in
instances (N<name> node... MODEL [generic=value ...] [input=V(node[,node])]).)";

const char *const kFooter = R"(An operating point is printed as a table on stdout. A sweep is printed as
a table on stdout unless -o, -r or --plot is given. When a netlist has
several analyses, each output file gets the analysis name before its
extension: out.csv becomes out.op.csv, out.ac.csv, out.tran.csv (a repeated
kind is numbered: out.tran2.csv). Plots are drawn for sweeps only. Every
output file is checked for writability before the first analysis runs.

Exit status: 0 on success, 1 on a netlist or simulation error, 2 on a
command-line error.

Examples:
  ams-host examples/thermal_network.cir
  ams-host -o out.csv -r out.raw --plot out.png examples/thermal_network.cir
  ams-host --models build/models --plot heat.svg examples/multi_instance.cir
)";

// Usage first, then what the program does, the options and the footer.
class HelpFormatter : public CLI::Formatter {
public:
    HelpFormatter() { column_width(19); }
    std::string make_usage(const CLI::App *, std::string) const override
    {
        return "Usage: ams-host [options] NETLIST\n";
    }
    std::string make_help(const CLI::App *app, std::string name, CLI::AppFormatMode mode) const override
    {
        return make_usage(app, name) + "\n" + make_description(app) + make_positionals(app) + make_groups(app, mode) +
               "\n" + make_footer(app);
    }
};

// The one definition of the options, for parsing and for --help.
struct CommandLine {
    CliOptions o;
    CLI::App app{kDescription, "ams-host"};

    CommandLine()
    {
        app.set_help_flag();
        app.formatter(std::make_shared<HelpFormatter>());
        app.footer(kFooter);
        app.allow_extras(); // reported below in the program's own words
        app.add_option("--models", o.model_dirs,
                       "look for plug-ins (MODEL.so and MODEL.json) in DIR first;\n"
                       "may be repeated. Then AMS_MODEL_PATH (colon-separated),\n"
                       "the netlist's folder and the built-in model folder.")
            ->type_name("DIR")
            ->expected(1)
            ->take_all()
            ->allow_extra_args(false); // one folder per --models

        app.add_option("-o", o.csv_path, "write results as CSV (AC: re(...) and im(...) columns)")
            ->type_name("FILE.csv")
            ->take_last();
        app.add_option("-r", o.raw_path, "write results in the ASCII raw waveform format")
            ->type_name("FILE.raw")
            ->take_last();
        app.add_option("--plot", o.plot_path,
                       "draw sweeps with gnuplot; FILE ends in .png or .svg\n"
                       "(AC: magnitude in dB and phase in degrees)")
            ->type_name("FILE")
            ->take_last();
        app.add_flag("-q,--quiet", o.quiet, "no progress bar and no notes on stderr");
        app.add_flag("-h,--help", o.help, "show this help");
        app.add_flag("--version", o.version, "show the version");
        app.add_option("NETLIST", o.netlist, "the deck to simulate")->type_name("");
    }
};

// CLI11's complaint about an option's value, in the program's words: its
// messages lead with the option's name.
std::string value_error(const CLI::ParseError &e, const std::vector<std::string> &args)
{
    const std::string what = e.what();
    const std::string name = what.substr(0, what.find(':'));
    for (const std::string &a : args)
        if (a == name + "=")
            return "option '" + name + "' needs a non-empty value";
    if (dynamic_cast<const CLI::ArgumentMismatch *>(&e))
        return "option '" + name + "' needs a value";
    return what + " (see --help)";
}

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
    CommandLine cl;
    try {
        cl.app.parse(std::vector<std::string>(args.rbegin(), args.rend())); // CLI11 takes them last first
    } catch (const CLI::ParseError &e) {
        return Error{value_error(e, args)};
    }
    CliOptions &o = cl.o;
    for (const std::string &extra : cl.app.remaining()) {
        if (extra == "--")
            continue;
        if (extra.size() > 1 && extra[0] == '-')
            return Error{"unknown option '" + extra + "' (see --help)"};
        return Error{"more than one netlist given: '" + o.netlist + "' and '" + extra + "'"};
    }
    for (const std::string &dir : o.model_dirs)
        if (dir.empty())
            return Error{"option '--models' needs a non-empty value"};
    if (o.help || o.version)
        return o;
    if (o.netlist.empty())
        return Error{"no netlist given (see --help)"};
    if (!o.plot_path.empty() && !has_extension(o.plot_path, "png", "svg"))
        return Error{"--plot file '" + o.plot_path + "' must end in .png or .svg"};
    return o;
}

std::string version_text() { return "ams-host 0.1.0\n"; }

std::string help_text() { return CommandLine().app.help(); }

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

OutputPlan output_plan(const CliOptions &cli, const std::vector<Analysis> &analyses,
                       const std::vector<std::string> &tags, const std::vector<bool> &measured)
{
    using Kind = FileOutput::Kind;
    size_t sweeps = 0;
    for (const Analysis &a : analyses)
        sweeps += a.kind != Analysis::Kind::Op;
    OutputPlan plan(analyses.size());
    for (size_t i = 0; i < analyses.size(); ++i) {
        struct Wanted {
            const std::string &path;
            size_t sharing; // analyses written to this output
            Kind kind;
        };
        std::vector<Wanted> wanted{{cli.csv_path, analyses.size(), Kind::Csv}, {cli.raw_path, analyses.size(), Kind::Raw}};
        if (analyses[i].kind != Analysis::Kind::Op)
            wanted.push_back({cli.plot_path, sweeps, Kind::Plot});
        for (const Wanted &w : wanted) {
            if (w.path.empty())
                continue;
            const std::string path = w.sharing > 1 ? path_for_analysis(w.path, tags[i]) : w.path;
            plan[i].push_back({w.kind, path});
            if (w.kind == Kind::Csv && i < measured.size() && measured[i])
                plan[i].push_back({Kind::Measurements, path_for_analysis(path, "meas")});
        }
    }
    return plan;
}

Expected<std::unique_ptr<ResultSink>> open_output(const FileOutput &file)
{
    switch (file.kind) {
    case FileOutput::Kind::Csv:
        return open_csv_file(file.path);
    case FileOutput::Kind::Raw:
        return open_raw_file(file.path);
    case FileOutput::Kind::Plot:
        return open_plot_file(file.path);
    case FileOutput::Kind::Measurements:
        break;
    }
    return Error{"'" + file.path + "' holds measurements, not points"};
}

Status check_outputs(const OutputPlan &plan)
{
    bool plots = false;
    for (const auto &files : plan) {
        for (const FileOutput &f : files) {
            if (Status s = check_writable(f.path); !s)
                return s;
            plots = plots || f.kind == FileOutput::Kind::Plot;
        }
    }
    return plots ? check_plotter() : ok_status();
}

} // namespace ams
