/*
 * Turns the command lines of the main program and of its merge command into option structs, and
 * produces their help texts. Each command has one struct that holds the target variables together
 * with the CLI11 app that writes into them, so parsing and help share a single definition. CLI11
 * splits the arguments; the parse functions then check the leftovers, the help flag, the required
 * files and the formats of the values, and return the first problem as an Error.
 */
#include "cli/cli_options.h"

#include <cctype>
#include <cstdlib>
#include <memory>

#include <CLI/CLI.hpp>

#include "common/names.h"
#include "study/study_points.h"

namespace ams {

namespace {

const char *const kDescription = R"(Runs every analysis of a SPICE-style netlist (.op, .dc, .ac, .tran) on a
circuit of R, C, L, V, I, E, F, G, H and B elements and compiled plug-in
instances (N<name> node... MODEL [generic=value ...] [input=V(node[,node])]).)";

const char *const kFooter = R"(An operating point is printed as a table on stdout. A sweep is printed as
a table on stdout unless -o, -r or --plot is given (one of more than 10000
points as a summary). Files are written as the points are computed. When a
netlist has several analyses, each output file gets the analysis name
before its extension: out.csv becomes out.op.csv, out.ac.csv, out.tran.csv
(a repeated kind is numbered: out.tran2.csv). Plots are drawn for sweeps
only. .meas results are printed after their analysis and, with -o, written
to NAME.meas.csv beside NAME.csv. Every output file is checked for
writability before the first analysis runs.

A deck with .step lines is a study: every analysis runs at every point, the
points run in parallel (-j), and the CSV and the tables lead with the step
values, the raw file holds one plot per point and a plot draws the family of
curves. A study too large for one machine runs as shards, each writing a
part file, which 'ams-host merge' joins into what the whole study writes:
  ams-host --shard K/N [--part FILE] NETLIST     (for K = 1..N)
  ams-host merge [-o FILE.csv] [-r FILE.raw] [--plot FILE] PART...

Thermal impedance tools (Zth of a deck, Foster fits, Foster <-> Cauer,
structure functions, pulse charts): ams-host zth --help.

A model plug-in is checked on its own (its Jacobian, flows, quantities and
callback; see ams-host check-model --help) with
  ams-host check-model MODEL [--models DIR] [name=value]...

Exit status: 0 on success, 1 on a netlist or simulation error or when a
point of a study failed, 2 on a command-line error, 128+N when a study was
stopped by signal N (the files then hold the points that finished).

Examples:
  ams-host examples/thermal_network.cir
  ams-host -o out.csv -r out.raw --plot out.png examples/thermal_network.cir
  ams-host --models build/models --plot heat.svg examples/multi_instance.cir
  ams-host -j 8 -o mc.csv --plot mc.png examples/tolerance_study.cir
)";

// Usage first, then what the program does, the options and the footer.
class HelpFormatter : public CLI::Formatter {
public:
    // Sets the width of the column that holds the option names in the help.
    HelpFormatter() { column_width(19); }
    std::string make_usage(const CLI::App *, std::string) const override
    {
        return "Usage: ams-host [options] NETLIST\n";
    }
    std::string make_help(const CLI::App *app, std::string name, CLI::AppFormatMode mode) const override
    {
        // make_usage is virtual, so a derived formatter changes the usage line by overriding that
        // alone and keeps this layout.
        return make_usage(app, name) + "\n" + make_description(app) + make_positionals(app) + make_groups(app, mode) +
               "\n" + make_footer(app);
    }
};

// The one definition of the options, for parsing and for --help.
struct CommandLine {
    // The options registered in the constructor keep references to these members, so the values
    // must live as long as the app does.
    CliOptions o;
    // Jobs, shard and point timeout arrive as plain text, and parse_cli converts them. That keeps
    // the error wording in the program's hands, and an empty string means the option was not
    // given.
    std::string jobs;
    std::string shard;
    std::string point_timeout;
    CLI::App app{kDescription, "ams-host"};

    CommandLine()
    {
        // Called without arguments this removes CLI11's built-in help flag, which would end the
        // parse with an exception. The -h added below is an ordinary flag that parse_cli tests.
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

        // CLI11 rejects a repeated single-value option by default; take_last lets the later one
        // win, so "-o a.csv -o b.csv" writes b.csv. The other single-value options follow the same
        // rule.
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
        app.add_option("-j,--jobs", jobs, "run a study's points N at a time (default: every core)")
            ->type_name("N")
            ->take_last();
        app.add_option("--point-timeout", point_timeout,
                       "a study point that runs longer than SECONDS fails\n"
                       "and the study goes on")
            ->type_name("SECONDS")
            ->take_last();
        app.add_option("--shard", shard,
                       "run only the study's points K, K+N, K+2N, ... (1 <= K <= N)\n"
                       "and write them to a part file for 'ams-host merge'")
            ->type_name("K/N")
            ->take_last();
        app.add_option("--part", o.part_path, "the part file of --shard (default: NETLIST-NAME.part-K-of-N)")
            ->type_name("FILE")
            ->take_last();
        app.add_flag("--fatal-model-errors", o.fatal_model_errors,
                     "a model's runtime error message ends the run\n"
                     "(as .options modelerrors=fatal) instead of being a warning");
        app.add_flag("-q,--quiet", o.quiet, "no progress bar and no notes on stderr");
        app.add_flag("-h,--help", o.help, "show this help");
        app.add_flag("--version", o.version, "show the version");
        // This positional takes one argument. A second file name becomes an extra, which parse_cli
        // reports.
        app.add_option("NETLIST", o.netlist, "the deck to simulate")->type_name("");
    }
};

// CLI11's complaint about an option's value, in the program's words: its
// messages lead with the option's name.
std::string value_error(const CLI::ParseError &e, const std::vector<std::string> &args)
{
    const std::string what = e.what();
    // A message that starts with "--plot: " gives the name "--plot".
    const std::string name = what.substr(0, what.find(':'));
    // An argument that is exactly the name and '=' was given an empty value. Testing for it first
    // keeps it from being reported as a missing value.
    for (const std::string &a : args)
        if (a == name + "=")
            return "option '" + name + "' needs a non-empty value";
    if (dynamic_cast<const CLI::ArgumentMismatch *>(&e))
        return "option '" + name + "' needs a value";
    return what + " (see --help)";
}

// `a` and `b` are written in lower case and without the dot, because the path's extension is
// lowered before the comparison: "heat.SVG" matches "svg".
bool has_extension(const std::string &path, const char *a, const char *b)
{
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    // A dot before the last slash belongs to a folder: "out.d/plot" has its dot at 5 or less and
    // its slash after it, so it has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return false;
    const std::string ext = lower_case(path.substr(dot + 1));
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
    // Unknown options and surplus file names both end up here because the app allows extras. They
    // are checked before the help flag, so an unknown option is an error even beside --help.
    for (const std::string &extra : cl.app.remaining()) {
        if (extra == "--")
            continue;
        if (extra.size() > 1 && extra[0] == '-')
            return Error{"unknown option '" + extra + "' (see --help)"};
        return Error{"more than one netlist given: '" + o.netlist + "' and '" + extra + "'"};
    }
    // An empty string passed as a separate argument counts as a value for CLI11, so it has to be
    // caught here.
    for (const std::string &dir : o.model_dirs)
        if (dir.empty())
            return Error{"option '--models' needs a non-empty value"};
    // Help and version need no netlist, so they return before the checks that follow.
    if (o.help || o.version)
        return o;
    if (o.netlist.empty())
        return Error{"no netlist given (see --help)"};
    if (!o.plot_path.empty() && !has_extension(o.plot_path, "png", "svg"))
        return Error{"--plot file '" + o.plot_path + "' must end in .png or .svg"};
    if (!cl.jobs.empty()) {
        const std::string &j = cl.jobs;
        // Six digits at most keep std::stoul within range, and the digit test keeps it from
        // throwing. Text such as "-2" or "4x" becomes 0 and fails the test below together with a
        // real "0".
        const bool digits = j.size() <= 6 && j.find_first_not_of("0123456789") == std::string::npos;
        o.jobs = digits ? std::stoul(j) : 0;
        if (o.jobs < 1)
            return Error{"-j wants a whole number of jobs from 1 to 999999; got '" + j + "'"};
    }
    if (!cl.point_timeout.empty()) {
        const std::string &t = cl.point_timeout;
        char *end = nullptr;
        const double seconds = std::strtod(t.c_str(), &end);
        // The whole text must be used up, so "10s" is refused for its trailing "s". The range is
        // written as a negated condition so that NaN, for which both comparisons are false, is
        // refused too; infinity fails the upper limit.
        if (end != t.c_str() + t.size() || !(seconds > 0.0 && seconds <= 1e9))
            return Error{"--point-timeout wants a number of seconds above 0 and up to 1e9; got '" + t + "'"};
        o.point_timeout = seconds;
    }
    if (!cl.shard.empty()) {
        Expected<Shard> shard = parse_shard(cl.shard);
        if (!shard)
            return shard.error();
        o.sharded = true;
        o.shard_k = shard->k;
        o.shard_n = shard->n;
        // A shard holds only some of the study's points, so the options for finished output are
        // refused here and belong to the merge.
        if (!o.csv_path.empty() || !o.raw_path.empty() || !o.plot_path.empty())
            return Error{"--shard writes a part file; give -o, -r and --plot to 'ams-host merge'"};
    } else if (!o.part_path.empty()) {
        // Without --shard nothing would write the part file, so a lone --part is an error instead
        // of being ignored.
        return Error{"--part goes with --shard"};
    }
    return o;
}

namespace {

const char *const kMergeDescription = R"(Joins the part files that the shards of one study wrote (ams-host --shard
K/N NETLIST, for K = 1..N) into exactly the files and tables the whole study
writes with the same -o, -r and --plot. The parts may come in any order; a
missing shard's points are reported and the exit status is 1.)";

// Inherits the column width and the order of the help sections; only the usage line differs.
class MergeHelpFormatter : public HelpFormatter {
public:
    std::string make_usage(const CLI::App *, std::string) const override
    {
        return "Usage: ams-host merge [options] PART...\n";
    }
};

// Follows the same pattern as CommandLine: the app's options write into `o`, which therefore has
// to outlive the parse.
struct MergeCommandLine {
    MergeOptions o;
    CLI::App app{kMergeDescription, "ams-host merge"};

    MergeCommandLine()
    {
        app.set_help_flag();
        app.formatter(std::make_shared<MergeHelpFormatter>());
        // No positional is declared for the part files. They arrive as extras, and parse_merge_cli
        // sorts them from unknown options.
        app.allow_extras();
        app.add_option("-o", o.csv_path, "write the results as CSV")->type_name("FILE.csv")->take_last();
        app.add_option("-r", o.raw_path, "write the results in the ASCII raw waveform format")
            ->type_name("FILE.raw")
            ->take_last();
        app.add_option("--plot", o.plot_path, "draw the sweeps with gnuplot (.png or .svg)")
            ->type_name("FILE")
            ->take_last();
        app.add_flag("-q,--quiet", o.quiet, "no notes on stderr");
        app.add_flag("-h,--help", o.help, "show this help");
    }
};

} // namespace

Expected<MergeOptions> parse_merge_cli(const std::vector<std::string> &args)
{
    MergeCommandLine cl;
    try {
        cl.app.parse(std::vector<std::string>(args.rbegin(), args.rend()));
    } catch (const CLI::ParseError &e) {
        return Error{value_error(e, args)};
    }
    MergeOptions &o = cl.o;
    // Unlike in parse_cli, extras are expected here: each one that is neither "--" nor an option
    // is a part file, kept in the order given.
    for (const std::string &extra : cl.app.remaining()) {
        if (extra.size() > 1 && extra[0] == '-' && extra != "--")
            return Error{"unknown option '" + extra + "' (see ams-host merge --help)"};
        if (extra != "--")
            o.parts.push_back(extra);
    }
    // Help is answered before the part files are required, so "merge --help" works on its own.
    if (o.help)
        return o;
    if (o.parts.empty())
        return Error{"no part files given (see ams-host merge --help)"};
    if (!o.plot_path.empty() && !has_extension(o.plot_path, "png", "svg"))
        return Error{"--plot file '" + o.plot_path + "' must end in .png or .svg"};
    return o;
}

// Builds a fresh command line just to format its help, so it needs no earlier parse and changes no
// parsed options.
std::string merge_help_text() { return MergeCommandLine().app.help(); }

std::string version_text() { return std::string("ams-host ") + AMS_VERSION + "\n"; }

std::string help_text() { return CommandLine().app.help(); }

// Drops the folder, so the part file goes to the working directory and not beside the netlist:
// "examples/mc.cir" with k = 2 and n = 4 gives "mc.part-2-of-4".
std::string default_part_path(const std::string &netlist, size_t k, size_t n)
{
    const size_t slash = netlist.rfind('/');
    std::string name = slash == std::string::npos ? netlist : netlist.substr(slash + 1);
    const size_t dot = name.rfind('.');
    // Only the last extension is removed, so "a.b.cir" becomes "a.b". A dot in first place is
    // kept, since erasing from it would leave an empty name.
    if (dot != std::string::npos && dot > 0)
        name.erase(dot);
    return name + ".part-" + std::to_string(k) + "-of-" + std::to_string(n);
}

} // namespace ams
