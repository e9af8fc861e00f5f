// ams-host: reads a netlist, loads its plug-ins, runs every analysis and
// writes the results. The only place that prints.
#include <cctype>
#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "netlist/netlist_reader.h"
#include "output/output.h"
#include "output/progress_bar.h"
#include "engine/simulator.h"
#include "measure/measurements.h"
#include "output/sinks.h"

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

// As ngspice prints them, after the analysis: "name = value" on stdout; a
// measurement that could not be made is a note. With -o they go beside the
// CSV file too.
ams::Status report_measurements(const ams::CliOptions &cli, const std::vector<ams::MeasureResult> &results,
                                const std::vector<ams::FileOutput> &files, bool after_table, std::set<std::string> &shown)
{
    if (results.empty())
        return ams::ok_status();
    std::vector<std::string> missed;
    bool first = true;
    for (const ams::MeasureResult &r : results) {
        if (!r.made) {
            missed.push_back(ams::measurement_note(r));
            continue;
        }
        if (first && after_table)
            std::cout << '\n';
        first = false;
        std::cout << ams::measurement_line(r) << '\n';
    }
    std::cout.flush();
    print_notes(cli, missed, shown);
    for (const ams::FileOutput &f : files)
        if (f.kind == ams::FileOutput::Kind::Measurements)
            if (ams::Status s = ams::write_measurements_file(f.path, results); !s)
                return s;
    return ams::ok_status();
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
    std::vector<bool> measured;
    for (const ams::Analysis &a : analyses)
        measured.push_back(!ams::MeasurementSink(netlist->measurements, a.kind).empty());
    const ams::OutputPlan plan = ams::output_plan(cli, analyses, tags, measured);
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
        // The deck's outputs go to every file and, without files, to the
        // terminal, as the points are computed.
        ams::SinkFanout outputs;
        std::vector<std::unique_ptr<ams::ResultSink>> files;
        for (const ams::FileOutput &out : plan[i]) {
            if (out.kind == ams::FileOutput::Kind::Measurements)
                continue;
            auto sink = ams::open_output(out);
            if (!sink) {
                report_error(sink.error().message);
                return kFailed;
            }
            files.push_back(std::move(*sink));
            outputs.attach(*files.back());
        }
        const bool to_terminal = is_op || !file_output;
        if (to_terminal && printed)
            std::cout << '\n';
        ams::TerminalWriter terminal(std::cout);
        if (to_terminal)
            outputs.attach(terminal);
        ams::ReportedOnly reported(outputs);
        // The measurements see every signal they need, reported or not.
        ams::MeasurementSink measurements(netlist->measurements, a.kind);
        ams::SinkFanout all;
        all.attach(reported);
        if (!measurements.empty())
            all.attach(measurements);

        ams::Expected<ams::RunReport> run = [&] {
            ams::ProgressBar bar(tags[i], show_progress && !is_op);
            return ams::run_analysis(**circuit, a, netlist->options, netlist->outputs, measurements.watched(), all,
                                     [&bar](double fraction) { bar.update(fraction); });
        }();
        std::cout.flush();
        printed = printed || to_terminal;
        if (!run) {
            report_error(run.error().message);
            return kFailed;
        }
        for (const std::string &w : run->warnings) {
            const std::string line = one_line(w);
            // The engine may already mark its lines as warnings.
            std::cerr << "ams-host: " << (line.rfind("warning: ", 0) == 0 ? "" : "warning: ") << line << '\n';
        }
        if (ams::Status s = report_measurements(cli, measurements.results(), plan[i], to_terminal, notes_shown); !s) {
            report_error(s.error().message);
            return kFailed;
        }
        for (const ams::FileOutput &out : plan[i])
            note(cli, "wrote " + out.path);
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
