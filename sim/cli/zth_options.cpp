/*
 * Turns the arguments of zth into checked options or an error, and makes the help from the same
 * definitions. ZthCommandLine binds each option to a field; parse_zth_cli runs the parser, takes
 * the command and the input file from the words left over, then checks values and combinations.
 * The run functions rely on these checks, for instance that the command and the kind are known
 * names.
 */
#include "cli/zth_options.h"

#include <CLI/CLI.hpp>

namespace ams {

namespace {

const char *const kDescription = R"(Thermal impedance tools. Every result is printed and, with --out, written
as CSV: a curve as time,zth; Foster terms as R,tau; Cauer stages as R,C,
junction first; a structure function as R,C,K; a pulse chart as tp and a
column per duty cycle.)";

// The parser knows options but not commands, so these are listed by hand. A new command needs an
// entry here, in the list in parse_zth_cli and in the dispatch of run_zth.
const char *const kFooter = R"(Commands:
  step DECK --power NODE=P [--at NODE]   Zth(t) of the deck's circuit: a step
        of P watts into NODE from its operating point, the rise at --at
        (default NODE) over P, on a log-spaced grid over the decades the
        circuit spans (or --from/--to)
  fit CURVE.csv [--terms N]              Foster terms fitted to a curve; the
        number of terms by the Bayesian information criterion when not given
  cauer TERMS.csv                        Foster terms to the Cauer ladder
  foster STAGES.csv                      Cauer stages to the Foster terms
  structure FILE [--kind curve|foster|cauer]   cumulative and differential
        structure functions of a curve (through its time-constant spectrum)
        or of a network
  pulse TERMS.csv [--duty LIST]          peak Zth of a single pulse and of
        pulse trains against the pulse length
With --subckt FILE, cauer and foster also write their result as
.subckt NAME in ref (--name, default zth) to .include in a deck.

Exit status: 0 on success, 1 when a file cannot be read or a computation
fails, 2 on a command-line error.
)";

class ZthHelpFormatter : public CLI::Formatter {
public:
    ZthHelpFormatter() { column_width(22); }
    // The usage is fixed text because the command and the input are not declared to the parser,
    // which could not name them.
    std::string make_usage(const CLI::App *, std::string) const override
    {
        return "Usage: ams-host zth COMMAND INPUT [options]\n";
    }
    std::string make_help(const CLI::App *app, std::string name, CLI::AppFormatMode mode) const override
    {
        return make_usage(app, name) + "\n" + make_description(app) + make_groups(app, mode) + "\n" + make_footer(app);
    }
};

// The parser's options refer to the fields of o and to power, so the object must stay where it was
// built while app is in use.
struct ZthCommandLine {
    ZthOptions o;
    // The raw NODE=P text; parse_zth_cli splits it into the node and the watts.
    std::string power;
    CLI::App app{kDescription, "ams-host zth"};

    ZthCommandLine()
    {
        // Removes the library's own help flag, which would end the parse by an exception. The
        // plain flag added at the end sets o.help instead.
        app.set_help_flag();
        app.formatter(std::make_shared<ZthHelpFormatter>());
        app.footer(kFooter);
        // Words that match no option are collected rather than refused; the command and the input
        // file arrive this way.
        app.allow_extras();
        // With take_last a repeated option is no error: the last value wins.
        app.add_option("--out", o.out, "write the result as CSV")->type_name("FILE.csv")->take_last();
        app.add_option("--plot", o.plot, "draw the result with gnuplot (.png or .svg)")->type_name("FILE")->take_last();
        app.add_option("--subckt", o.subckt, "cauer, foster: write the network as a .subckt")
            ->type_name("FILE")
            ->take_last();
        app.add_option("--name", o.name, "the .subckt's name (default zth)")->take_last();
        app.add_option("--power", power, "step: the node heated and the power step in W")
            ->type_name("NODE=P")
            ->take_last();
        app.add_option("--at", o.at_node, "step: the node whose rise is taken")->type_name("NODE")->take_last();
        // Each --models takes exactly one directory and repeats add up. Without the limit, an
        // option that fills a vector would also swallow the words after it, such as the deck.
        app.add_option("--models", o.model_dirs, "step: look for plug-ins in DIR first")
            ->type_name("DIR")
            ->expected(1)
            ->take_all()
            ->allow_extra_args(false);
        app.add_option("--reltol", o.reltol,
                       "step: the transient's relative tolerance (default 1e-10;\n1e-6 for a deck with plug-ins)")
            ->type_name("X")
            ->take_last();
        app.add_option("--from", o.from, "step, pulse: the first time or pulse length, s")->type_name("T")->take_last();
        app.add_option("--to", o.to, "step, pulse: the last time or pulse length, s")->type_name("T")->take_last();
        app.add_option("--per-decade", o.per_decade, "step, pulse: grid points per decade (default 20)")
            ->type_name("N")
            ->take_last();
        app.add_option("--terms", o.terms, "fit: the number of terms (default: chosen)")->type_name("N")->take_last();
        app.add_option("--max-terms", o.max_terms, "fit: the most terms tried (default 12)")
            ->type_name("N")
            ->take_last();
        app.add_option("--kind", o.kind, "structure: what FILE holds, curve, foster or cauer")->take_last();
        app.add_option("--duty", o.duty, "pulse: duty cycles (default 0.5,0.2,0.1,0.05,0.02,0.01)")
            ->type_name("LIST")
            ->delimiter(',')
            ->take_last();
        app.add_flag("-q,--quiet", o.quiet, "no notes on stderr");
        app.add_flag("-h,--help", o.help, "show this help");
    }
};

bool one_of(const std::string &s, std::initializer_list<const char *> names)
{
    for (const char *n : names)
        if (s == n)
            return true;
    return false;
}

// The length test comes first because the subtraction would wrap around for a string shorter than
// the tail.
bool ends_with(const std::string &s, const std::string &tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

Expected<ZthOptions> parse_zth_cli(const std::vector<std::string> &args)
{
    ZthCommandLine cl;
    try {
        // CLI11 takes a vector of arguments last one first, hence the reversed iterators.
        cl.app.parse(std::vector<std::string>(args.rbegin(), args.rend()));
    } catch (const CLI::ParseError &e) {
        return Error{std::string("zth: ") + e.what()};
    }
    ZthOptions &o = cl.o;
    std::vector<std::string> words;
    for (const std::string &extra : cl.app.remaining()) {
        // A lone "-" counts as a word and "--" is dropped. Anything else that starts with a dash
        // is an option the parser did not know.
        if (extra.size() > 1 && extra[0] == '-' && extra != "--")
            return Error{"unknown option '" + extra + "' (see ams-host zth --help)"};
        if (extra != "--")
            words.push_back(extra);
    }
    // Help is answered before the command is looked at, so it works without one; the fields have
    // not been checked at this point.
    if (o.help)
        return o;
    if (words.empty())
        return Error{"no zth command given (see ams-host zth --help)"};
    o.command = words[0];
    if (!one_of(o.command, {"step", "fit", "cauer", "foster", "structure", "pulse"}))
        return Error{"unknown zth command '" + o.command + "' (see ams-host zth --help)"};
    // The first word is the command, so exactly one more must follow: "fit a.csv b.csv" is refused
    // with a count of 2.
    if (words.size() != 2)
        return Error{"zth " + o.command + " takes one input file, got " + std::to_string(words.size() - 1)};
    o.input = words[1];
    if (o.command == "step") {
        // Split at the first '=': "J=2.5" gives node J and 2.5 W. A missing --power, "J" and
        // "=2.5" all fail here.
        const size_t eq = cl.power.find('=');
        if (eq == std::string::npos || eq == 0)
            return Error{"zth step needs --power NODE=P (P in W)"};
        o.power_node = cl.power.substr(0, eq);
        try {
            size_t used = 0;
            o.power = std::stod(cl.power.substr(eq + 1), &used);
            // stod stops at the first character it cannot use, so "2.5W" would pass as 2.5.
            // Comparing the characters used with the text's length refuses it, through the same
            // catch as stod's own errors.
            if (used != cl.power.size() - eq - 1)
                throw std::invalid_argument("trailing");
        } catch (const std::exception &) {
            return Error{"--power: '" + cl.power.substr(eq + 1) + "' is not a number of watts"};
        }
        // Zero means not given. Both ends or neither must be set: 1e-6 with 1 passes, 1e-6 alone
        // does not. For pulse this is not required, as run_pulse fills in each end separately.
        if ((o.from > 0) != (o.to > 0) || (o.from > 0 && !(o.to > o.from)))
            return Error{"zth step takes --from and --to together, 0 < from < to"};
    } else if (!cl.power.empty() || !o.at_node.empty()) {
        return Error{"--power and --at belong to zth step"};
    }
    if (!o.subckt.empty() && !one_of(o.command, {"cauer", "foster"}))
        return Error{"--subckt belongs to zth cauer and zth foster"};
    // Checked for every command, which costs nothing as the default passes.
    if (!one_of(o.kind, {"curve", "foster", "cauer"}))
        return Error{"--kind must be curve, foster or cauer"};
    if (o.per_decade < 1 || o.per_decade > 1000)
        return Error{"--per-decade must lie in 1 to 1000"};
    // Zero terms must pass: it is the default and lets the fit choose the number.
    if (o.terms < 0 || o.max_terms < 1)
        return Error{"--terms and --max-terms must be positive"};
    // The ending is compared with case, so ".PNG" is refused. Testing it here reports a bad name
    // before any computing is done.
    if (!o.plot.empty() && !ends_with(o.plot, ".png") && !ends_with(o.plot, ".svg"))
        return Error{"--plot file '" + o.plot + "' must end in .png or .svg"};
    return o;
}

std::string zth_help_text() { return ZthCommandLine().app.help(); }

} // namespace ams
