/*
 * Runs one zth command from its arguments to its exit status. run_zth parses the options and picks
 * one run_ function, which reads the input file, computes, and passes rows to the shared Outputs.
 * The table is printed first, then written to --out, then come the subcircuit and the picture, so
 * a failure late in this order leaves the earlier results in place. Errors return as Status or
 * Expected values up to run_zth, which turns them into a message and an exit code.
 */
#include "cli/zth_command.h"

#include <cstdio>
#include <fstream>
#include <iostream>

#include "cli/messages.h"
#include "cli/study_command.h"
#include "cli/zth_options.h"
#include "cli/zth_plots.h"
#include "netlist/netlist_reader.h"
#include "thermal/foster_fit.h"
#include "thermal/ladder_conversion.h"
#include "thermal/network_files.h"
#include "thermal/pulse_chart.h"
#include "thermal/structure_function.h"
#include "thermal/subcircuit_text.h"
#include "thermal_run/zth_step.h"

namespace ams {

namespace {

using namespace thermal;

// Ten significant digits. The longest finite result, such as -1.234567891e-308, has 17 characters,
// which fits buf and just fills a column of print_table.
std::string num(double v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.10g", v);
    return buf;
}

// A table on stdout: the header's names, then each row.
void print_table(const std::vector<std::string> &names, const std::vector<std::vector<double>> &rows)
{
    // Columns after the first carry a leading space, so two values that fill their 17 characters
    // still stay apart.
    for (size_t k = 0; k < names.size(); ++k)
        std::printf(k ? " %17s" : "%17s", names[k].c_str());
    std::printf("\n");
    for (const std::vector<double> &row : rows) {
        for (size_t k = 0; k < row.size(); ++k)
            std::printf(k ? " %17s" : "%17s", num(row[k]).c_str());
        std::printf("\n");
    }
}

// The result to stdout, and to --out and --plot when given.
class Outputs {
public:
    // Only a reference to the options is kept, so they must outlive this object.
    explicit Outputs(const ZthOptions &o) : o_(o), notes_(o.quiet) {}

    Status table(const std::string &header, const std::vector<std::string> &names,
                 const std::vector<std::vector<double>> &rows)
    {
        print_table(names, rows);
        if (o_.out.empty())
            return ok_status();
        // The file is given the doubles themselves, not the ten-digit text that num() makes for
        // stdout.
        if (Status s = write_csv(o_.out, header, rows); !s)
            return s;
        notes_.say("wrote " + o_.out);
        return ok_status();
    }
    // Hands the drawing's status back unchanged and adds the note on success only, so a caller can
    // return the plot call and its note in one expression.
    Status plotted(const Status &s, const std::string &path)
    {
        if (s)
            notes_.say("wrote " + path);
        return s;
    }
    Status text(const std::string &path, const std::string &content)
    {
        std::ofstream out(path);
        out << content;
        // Closing flushes what is still buffered, so the one test below catches a failed open, a
        // failed write and a disk that fills at the last moment.
        out.close();
        if (!out)
            return Error{"cannot write '" + path + "'"};
        notes_.say("wrote " + path);
        return ok_status();
    }
    Notes &notes() { return notes_; }

private:
    const ZthOptions &o_;
    Notes notes_;
};

// Zth(t) of a network on a grid over its time constants, for its picture.
Curve network_curve(const Foster &f)
{
    // The network must have at least one term, since front() is read before the loop.
    double lo = f.front().tau, hi = f.front().tau;
    for (const FosterTerm &t : f) {
        lo = std::min(lo, t.tau);
        hi = std::max(hi, t.tau);
    }
    // Two decades are added at each end: time constants of 1e-3 s and 1 s give a grid from 1e-5 s
    // to 100 s. The fastest term starts there at about 1% of its rise, and the slowest has settled
    // by the end.
    return step_response(f, log_grid(lo / 100, hi * 100, 20));
}

Status run_step(const ZthOptions &o, Outputs &out)
{
    Expected<Netlist> netlist = read_netlist_file(o.input);
    if (!netlist)
        return netlist.error();
    // The reader's notes are told here because the netlist is moved into run_zth_step below and is
    // no longer usable afterwards.
    out.notes().located(netlist->notes);
    // Options that were not given go through as empty or zero; choosing their defaults is left to
    // run_zth_step.
    ZthStepRequest rq;
    rq.power_node = o.power_node;
    rq.power = o.power;
    rq.at_node = o.at_node;
    rq.from = o.from;
    rq.to = o.to;
    rq.per_decade = o.per_decade;
    rq.reltol = o.reltol;
    rq.model_dirs = o.model_dirs;
    Expected<ZthStepResult> r = run_zth_step(std::move(*netlist), rq);
    if (!r)
        return r.error();
    out.notes().say("Zth from " + num(r->curve.t.front()) + " to " + num(r->curve.t.back()) + " s, " +
                    std::to_string(r->time_points) + " time points");
    if (Status s = out.table("time,zth", {"time", "zth"}, rows_of(r->curve)); !s)
        return s;
    // The empty second curve makes plot_curve draw this one as a plain line.
    if (!o.plot.empty())
        return out.plotted(plot_curve(o.plot, "Zth(t) of " + o.input, r->curve, {}), o.plot);
    return ok_status();
}

Status run_fit(const ZthOptions &o, Outputs &out)
{
    Expected<Curve> curve = read_curve(o.input);
    if (!curve)
        return curve.error();
    FitOptions fo;
    fo.terms = o.terms;
    fo.max_terms = o.max_terms;
    Expected<FitResult> fit = fit_foster(*curve, fo);
    if (!fit)
        return fit.error();
    // With --terms the count is fixed by the user; the table of trials is printed only when the
    // fit chose it.
    if (o.terms == 0) {
        std::printf("terms tried (relative residual, criterion):\n");
        // The arrow marks the trial whose term count equals the size of the returned network.
        for (const FitTrial &t : fit->trials)
            std::printf("  %2d  %.3e  %.6g%s%s\n", t.terms, t.rms, t.criterion, t.resolved ? "" : "  (unresolved)",
                        t.terms == static_cast<int>(fit->foster.size()) ? "  <- chosen" : "");
    }
    std::printf("%zu terms, relative residual %.3e (rms over %zu bins), largest error %.3e K/W\n", fit->foster.size(),
                fit->rms, fit->bins, fit->max_error);
    if (Status s = out.table("R,tau", {"R", "tau"}, rows_of(fit->foster)); !s)
        return s;
    if (!o.plot.empty()) {
        // The fit is evaluated at the input curve's own times, so its line spans just the range of
        // the points it is drawn over.
        Curve shown = step_response(fit->foster, curve->t);
        return out.plotted(plot_curve(o.plot, "Foster fit of " + o.input, *curve, shown), o.plot);
    }
    return ok_status();
}

// A conversion's result: its table, its subcircuit with --subckt, and the
// network's Zth(t) with --plot.
Status converted(const ZthOptions &o, Outputs &out, const std::string &header,
                 const std::vector<std::vector<double>> &rows, const std::string &subcircuit, const Foster &f)
{
    // The column names come from splitting the header at its comma: "R,tau" gives "R" and "tau".
    // The header must therefore name two columns, as each row has two values.
    const size_t comma = header.find(',');
    if (Status s = out.table(header, {header.substr(0, comma), header.substr(comma + 1)}, rows); !s)
        return s;
    if (!o.subckt.empty())
        if (Status s = out.text(o.subckt, subcircuit); !s)
            return s;
    if (!o.plot.empty())
        return out.plotted(plot_curve(o.plot, "Zth(t) of the network", network_curve(f), {}), o.plot);
    return ok_status();
}

Status run_cauer(const ZthOptions &o, Outputs &out)
{
    Expected<Foster> f = read_foster(o.input);
    if (!f)
        return f.error();
    Expected<Cauer> c = foster_to_cauer(*f);
    if (!c)
        return c.error();
    // The picture takes the Foster terms in both directions of conversion, because network_curve
    // works on time constants: here they are the input, in run_foster the result.
    return converted(o, out, "R,C", rows_of(*c), cauer_subcircuit(o.name, *c), *f);
}

Status run_foster(const ZthOptions &o, Outputs &out)
{
    Expected<Cauer> c = read_cauer(o.input);
    if (!c)
        return c.error();
    Expected<Foster> f = cauer_to_foster(*c);
    if (!f)
        return f.error();
    return converted(o, out, "R,tau", rows_of(*f), foster_subcircuit(o.name, *f), *f);
}

// Each kind of input goes to its own overload of structure_function. For a ladder the Foster terms
// are computed only to see whether the conversion succeeds; the structure function is taken from
// the stages as read.
Expected<StructureFunction> structure_of(const ZthOptions &o)
{
    if (o.kind == "cauer") {
        Expected<Cauer> c = read_cauer(o.input);
        if (!c)
            return c.error();
        // validated as the conversions validate their input
        if (Expected<Foster> f = cauer_to_foster(*c); !f)
            return f.error();
        return structure_function(*c);
    }
    if (o.kind == "foster") {
        Expected<Foster> f = read_foster(o.input);
        if (!f)
            return f.error();
        return structure_function(*f);
    }
    // What remains is "curve", the default; parse_zth_cli refuses a kind outside the three.
    Expected<Curve> curve = read_curve(o.input);
    if (!curve)
        return curve.error();
    return structure_function(*curve);
}

Status run_structure(const ZthOptions &o, Outputs &out)
{
    Expected<StructureFunction> sf = structure_of(o);
    if (!sf)
        return sf.error();
    std::vector<std::vector<double>> rows;
    for (const StructurePoint &p : *sf)
        rows.push_back({p.r_sum, p.c_sum, p.k});
    if (Status s = out.table("R,C,K", {"R", "C", "K"}, rows); !s)
        return s;
    if (!o.plot.empty())
        return out.plotted(plot_structure(o.plot, *sf), o.plot);
    return ok_status();
}

Status run_pulse(const ZthOptions &o, Outputs &out)
{
    Expected<Foster> f = read_foster(o.input);
    if (!f)
        return f.error();
    // The ladder itself is not used: a network that cannot be converted is refused before the
    // chart is computed.
    if (Expected<Cauer> valid = foster_to_cauer(*f); !valid)
        return valid.error();
    double lo = f->front().tau, hi = f->front().tau;
    for (const FosterTerm &t : *f) {
        lo = std::min(lo, t.tau);
        hi = std::max(hi, t.tau);
    }
    // Each end defaults on its own, a decade beyond the extreme time constants. With time
    // constants of 1e-3 s and 2 s, --to 5 alone gives a range of 1e-4 s to 5 s.
    const double from = o.from > 0 ? o.from : lo / 10, to = o.to > 0 ? o.to : hi * 10;
    Expected<PulseChart> chart = pulse_chart(*f, o.duty, from, to, o.per_decade);
    if (!chart)
        return chart.error();
    std::vector<std::string> names{"tp", "single"};
    std::string header = "tp,single";
    // Entry 0 is the single pulse, already named above, so the loop starts at 1. The names for
    // stdout and the CSV header grow together and must keep the order of chart->zth.
    for (size_t d = 1; d < chart->duty.size(); ++d) {
        names.push_back("D=" + num(chart->duty[d]));
        header += ",D=" + num(chart->duty[d]);
    }
    std::vector<std::vector<double>> rows;
    // The chart holds one curve per duty cycle and the table wants one row per pulse length: row i
    // is tp[i] followed by element i of each curve.
    for (size_t i = 0; i < chart->tp.size(); ++i) {
        rows.push_back({chart->tp[i]});
        for (const std::vector<double> &curve : chart->zth)
            rows.back().push_back(curve[i]);
    }
    if (Status s = out.table(header, names, rows); !s)
        return s;
    if (!o.plot.empty())
        return out.plotted(plot_pulse_chart(o.plot, *chart), o.plot);
    return ok_status();
}

} // namespace

int run_zth(const std::vector<std::string> &args)
{
    Expected<ZthOptions> parsed = parse_zth_cli(args);
    if (!parsed) {
        report_error(parsed.error().message);
        return kUsage;
    }
    const ZthOptions &o = *parsed;
    if (o.help) {
        std::cout << zth_help_text();
        return kOk;
    }
    Outputs out(o);
    // The last arm has no test because the parser lets only six commands through. A command added
    // to the parser's list without an arm here would run as pulse.
    Status s = o.command == "step"        ? run_step(o, out)
               : o.command == "fit"       ? run_fit(o, out)
               : o.command == "cauer"     ? run_cauer(o, out)
               : o.command == "foster"    ? run_foster(o, out)
               : o.command == "structure" ? run_structure(o, out)
                                          : run_pulse(o, out);
    // Flushed first so that what was already printed comes out ahead of the error message.
    std::fflush(stdout);
    if (!s) {
        report_error(s.error().message);
        return kFailed;
    }
    return kOk;
}

} // namespace ams
