// ams-host: reads a netlist, loads its plug-ins, runs every analysis and
// writes the results. The only place that prints.
#include <cctype>
#include <cstdio>
#include <exception>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "netlist/netlist_reader.h"
#include "output/output.h"
#include "output/progress_bar.h"
#include "engine/simulator.h"

namespace {

enum ExitCode { kOk = 0, kFailed = 1, kUsage = 2 };

bool all_digits(const std::string &s, size_t b, size_t e)
{
    if (b >= e)
        return false;
    for (size_t i = b; i < e; ++i)
        if (!std::isdigit(static_cast<unsigned char>(s[i])))
            return false;
    return true;
}

// Length of a leading "file:line:column: " or 0.
size_t location_prefix(const std::string &m)
{
    const size_t col_end = m.find(": ");
    if (col_end == std::string::npos)
        return 0;
    const size_t c2 = m.rfind(':', col_end - 1);
    if (c2 == std::string::npos || c2 == 0)
        return 0;
    const size_t c1 = m.rfind(':', c2 - 1);
    if (c1 == std::string::npos || c1 == 0)
        return 0;
    if (!all_digits(m, c1 + 1, c2) || !all_digits(m, c2 + 1, col_end))
        return 0;
    return col_end + 2;
}

std::string one_line(std::string s)
{
    for (char &c : s)
        if (c == '\n' || c == '\r')
            c = ' ';
    return s;
}

// Located messages read "file:line:col: error: ..." (or "note: "), the rest
// get the program's prefix; a message already marked keeps its marker.
void print_marked(const std::string &raw, const std::string &marker)
{
    const std::string m = one_line(raw);
    const size_t loc = location_prefix(m);
    const std::string mark = m.compare(loc, marker.size(), marker) == 0 ? "" : marker;
    if (loc == 0)
        std::cerr << "ams-host: " << mark << m << '\n';
    else
        std::cerr << m.substr(0, loc) << mark << m.substr(loc) << '\n';
}

void report_error(const std::string &raw) { print_marked(raw, "error: "); }

void note(const ams::CliOptions &cli, const std::string &m)
{
    if (!cli.quiet)
        std::cerr << "ams-host: " << m << '\n';
}

// Notes from the reader and the engine, located ones in the form of the
// errors: "file:line:col: note: ...". Each distinct line once.
void print_notes(const ams::CliOptions &cli, const std::vector<std::string> &notes, std::set<std::string> &shown)
{
    if (cli.quiet)
        return;
    for (const std::string &m : notes)
        if (shown.insert(m).second)
            print_marked(m, "note: ");
}

int run(const std::vector<std::string> &args)
{
    ams::Expected<ams::CliOptions> parsed = ams::parse_cli(args);
    if (!parsed) {
        report_error(parsed.error().message);
        return kUsage;
    }
    const ams::CliOptions &cli = *parsed;
    if (cli.help) {
        std::cout << ams::help_text();
        return kOk;
    }
    if (cli.version) {
        std::cout << ams::version_text();
        return kOk;
    }

    ams::Expected<ams::Netlist> netlist = ams::read_netlist_file(cli.netlist);
    if (!netlist) {
        report_error(netlist.error().message);
        return kFailed;
    }
    std::set<std::string> notes_shown;
    print_notes(cli, netlist->notes, notes_shown);
    const std::vector<ams::Analysis> &analyses = netlist->analyses;
    if (analyses.empty()) {
        report_error("netlist '" + cli.netlist + "' has no analysis (.op, .dc, .ac or .tran)");
        return kFailed;
    }
    const std::vector<std::string> tags = ams::analysis_tags(analyses);
    const ams::OutputPlan plan = ams::output_plan(cli, analyses, tags);
    if (ams::Status s = ams::check_outputs(plan); !s) {
        report_error(s.error().message);
        return kFailed;
    }

    const std::vector<std::string> search = ams::model_search_path(*netlist, cli.model_dirs);
    ams::Expected<ams::CircuitPtr> circuit = ams::build_circuit(*netlist, search);
    if (!circuit) {
        report_error(circuit.error().message);
        return kFailed;
    }
    print_notes(cli, ams::build_notes(**circuit), notes_shown);
    // The circuit holds all it needs of the elements: their memory goes
    // back before the analyses take theirs.
    std::vector<ams::Element>().swap(netlist->elements);

    bool any_sweep = false;
    for (const ams::Analysis &a : analyses)
        any_sweep = any_sweep || a.kind != ams::Analysis::Kind::Op;
    const bool file_output = !cli.csv_path.empty() || !cli.raw_path.empty() || !cli.plot_path.empty();
    if (!cli.plot_path.empty() && !any_sweep)
        std::cerr << "ams-host: warning: --plot: no .dc, .ac or .tran analysis to draw\n";
    const bool show_progress = !cli.quiet && ams::stderr_is_terminal();
    bool printed = false;

    for (size_t i = 0; i < analyses.size(); ++i) {
        const ams::Analysis &a = analyses[i];
        const bool is_op = a.kind == ams::Analysis::Kind::Op;
        ams::Expected<ams::Results> results = [&] {
            ams::ProgressBar bar(tags[i], show_progress && !is_op);
            return ams::run_analysis(**circuit, a, netlist->options, netlist->outputs,
                                     [&bar](double fraction) { bar.update(fraction); });
        }();
        if (!results) {
            report_error(results.error().message);
            return kFailed;
        }
        for (const std::string &w : results->warnings) {
            const std::string line = one_line(w);
            // The engine may already mark its lines as warnings.
            std::cerr << "ams-host: " << (line.rfind("warning: ", 0) == 0 ? "" : "warning: ") << line << '\n';
        }

        if (is_op || !file_output) {
            if (printed)
                std::cout << '\n';
            if (is_op)
                ams::write_op_table(std::cout, *results);
            else
                ams::write_sweep_table(std::cout, *results);
            std::cout.flush();
            printed = true;
        }
        for (const ams::FileOutput &out : plan[i]) {
            if (ams::Status s = out.write(out.path, *results); !s) {
                report_error(s.error().message);
                return kFailed;
            }
            note(cli, "wrote " + out.path);
        }
    }
    return kOk;
}

} // namespace

int main(int argc, char **argv)
{
    try {
        return run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception &e) {
        report_error(std::string("internal error: ") + e.what());
    } catch (...) {
        report_error("internal error");
    }
    return kFailed;
}
