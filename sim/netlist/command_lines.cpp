/*
 * Turns the dot commands of a deck into entries of the netlist under construction: analyses,
 * initial node values, temperature and model sources. A dispatcher compares the lower-cased
 * command name and calls one reader for it. The analysis readers fill a local Analysis and append
 * it only after their checks have passed, so a rejected line adds no analysis. Options, outputs
 * and measurements are passed on to readers defined elsewhere, and a few commands are accepted
 * without adding anything to the netlist.
 */
#include "netlist/command_lines.h"

#include <cmath>
#include <set>

#include "netlist/deck_lines.h"
#include "netlist/fields.h"
#include "netlist/measure_lines.h"

namespace ams {

namespace {

// Fits a 32-bit int, so the conversion of the point count in ac() stays defined.
constexpr double kMaxAcPoints = 1e9;

Status op(const Line &l, NetlistBuilder &out)
{
    Status s = no_more(l, 1);
    if (!s)
        return s;
    Analysis a;
    a.kind = Analysis::Kind::Op;
    a.where = l[0].where();
    out.netlist().analyses.push_back(a);
    return ok_status();
}

// One source of .dc: name start stop step at l[first..first+3].
Status dc_sweep(const Line &l, size_t first, std::string &source, double &start, double &stop, double &step)
{
    if (!l[first].is_word())
        return error_at(l[first], "expected a source name");
    source = l[first].text;
    // The two arrays run in parallel: what[k] names, for error messages, the field whose value
    // goes to *into[k].
    const char *what[] = {"sweep start", "sweep stop", "sweep step"};
    double *into[] = {&start, &stop, &step};
    Status s = numbers(l, first + 1, 3, what, into);
    if (!s)
        return s;
    // Must come before the next test, which divides by step.
    if (step == 0.0)
        return error_at(l[first + 3], "sweep step must not be zero");
    // The quotient is the signed number of steps: 0 to 5 by -1 gives -5 and is refused, 5 to 0 by
    // -1 gives 5. Equal start and stop give 0 and pass.
    if ((stop - start) / step < 0.0)
        return error_at(l[first + 3], "sweep step points away from the stop value");
    return ok_status();
}

// .dc src start stop step [src2 start2 stop2 step2]; the second source is
// the outer loop.
Status dc(const Line &l, NetlistBuilder &out)
{
    if (l.size() < 5)
        return error_at(l[0], "too few fields; expected .dc source start stop step [source2 start2 stop2 step2]");
    Analysis a;
    a.kind = Analysis::Kind::Dc;
    a.where = l[0].where();
    Status s = dc_sweep(l, 1, a.dc_source, a.dc_start, a.dc_stop, a.dc_step);
    if (!s)
        return s;
    // Six to eight fields mean a second sweep was begun but not finished; nine is the full count,
    // command included.
    if (l.size() > 5) {
        if (l.size() < 9)
            return error_at(l[5], "too few fields for a second sweep; expected source2 start2 stop2 step2");
        s = dc_sweep(l, 5, a.dc_source2, a.dc_start2, a.dc_stop2, a.dc_step2);
        if (!s)
            return s;
        if (same_name(a.dc_source2, a.dc_source))
            return error_at(l[5], "the second sweep repeats the first source");
    }
    s = no_more(l, 9);
    if (!s)
        return s;
    // This is the position the analysis will get from push_back below, so nothing may be appended
    // to the list in between.
    const size_t index = out.netlist().analyses.size();
    out.add_dc_source(l[1], index, false);
    // An empty dc_source2 marks a single sweep.
    if (!a.dc_source2.empty())
        out.add_dc_source(l[5], index, true);
    out.netlist().analyses.push_back(a);
    return ok_status();
}

Status ac(const Line &l, NetlistBuilder &out)
{
    if (l.size() < 5)
        return error_at(l[0], "too few fields; expected .ac dec|oct|lin points fstart fstop");
    Analysis a;
    a.kind = Analysis::Kind::Ac;
    a.where = l[0].where();
    if (l[1].is_word("dec"))
        a.ac_sweep = Analysis::AcSweep::Dec;
    else if (l[1].is_word("oct"))
        a.ac_sweep = Analysis::AcSweep::Oct;
    else if (l[1].is_word("lin"))
        a.ac_sweep = Analysis::AcSweep::Lin;
    else
        return error_at(l[1], "expected dec, oct or lin");
    Expected<double> points = number(l[2], "number of points");
    if (!points)
        return points.error();
    // Written as a negated conjunction so that NaN, which fails every comparison, is refused too.
    // The floor test rejects fractions such as 2.5.
    if (!(*points >= 1.0 && *points <= kMaxAcPoints && std::floor(*points) == *points))
        return error_at(l[2], "number of points must be a whole number from 1 to 1000000000");
    a.ac_points = static_cast<int>(*points);
    const char *what[] = {"start frequency", "stop frequency"};
    double *into[] = {&a.ac_fstart, &a.ac_fstop};
    Status s = numbers(l, 3, 2, what, into);
    if (!s)
        return s;
    // A decade or octave sweep multiplies its way up from the start frequency and could never
    // leave zero; a linear sweep may start there.
    const bool log_sweep = a.ac_sweep != Analysis::AcSweep::Lin;
    if (log_sweep ? !(a.ac_fstart > 0.0) : !(a.ac_fstart >= 0.0))
        return error_at(l[3], log_sweep ? "start frequency must be positive" : "start frequency must not be negative");
    // Equal frequencies pass, which allows an analysis at one frequency.
    if (a.ac_fstop < a.ac_fstart)
        return error_at(l[4], "stop frequency is below the start frequency");
    s = no_more(l, 5);
    if (!s)
        return s;
    out.netlist().analyses.push_back(a);
    return ok_status();
}

Status tran(const Line &l, NetlistBuilder &out)
{
    Analysis a;
    a.kind = Analysis::Kind::Tran;
    a.where = l[0].where();
    // `end` is one past the last numeric field. Taking "uic" off first keeps it from being read as
    // a number or counted against the limit of four: ".tran 1n 10u 0 5n uic" has six tokens, end
    // becomes 5 and four numbers are read.
    size_t end = l.size();
    if (end > 1 && l[end - 1].is_word("uic")) {
        a.uic = true;
        --end;
    }
    if (end < 3)
        return error_at(l[0], "too few fields; expected .tran tstep tstop [tstart [tmax]] [uic]");
    if (end > 5)
        return unexpected_field(l, 5);
    const char *what[] = {"time step", "stop time", "start time", "maximum step"};
    double *into[] = {&a.tstep, &a.tstop, &a.tstart, &a.tmax};
    // Reads two to four numbers; fields not written keep the defaults of Analysis.
    Status s = numbers(l, 1, end - 1, what, into);
    if (!s)
        return s;
    if (!(a.tstep > 0.0))
        return error_at(l[1], "time step must be positive");
    if (!(a.tstop > 0.0))
        return error_at(l[2], "stop time must be positive");
    // The optional fields are checked only when written, so their defaults need not meet these
    // limits.
    if (end > 3 && !(a.tstart >= 0.0 && a.tstart < a.tstop))
        return error_at(l[3], "start time must lie in [0, stop time)");
    if (end > 4 && !(a.tmax > 0.0))
        return error_at(l[4], "maximum step must be positive");
    out.netlist().analyses.push_back(a);
    return ok_status();
}

// .ic V(n)=value ... and .nodeset V(n)=value ...
Status node_values(const Line &l, bool ic, NetlistBuilder &out)
{
    const char *usage = "expected V(node)=value";
    // Both commands share one syntax and differ only in the list they fill.
    std::vector<NodeValue> &into = ic ? out.netlist().initial_conditions : out.netlist().nodesets;
    if (l.size() < 2)
        return error_at(l[0], std::string("too few fields; ") + usage);
    size_t i = 1;
    while (i < l.size()) {
        const Token &v = l[i];
        // One assignment takes six tokens: V ( node ) = value. The bounds test stands before the
        // indexed ones, so a cut-off line gives the usage error instead of a read past the end.
        // For ".ic V(out)=2.5" there are 7 tokens, i is 1 and i + 5 is 6, the last index.
        if (!v.is_word("v") || i + 5 >= l.size() || l[i + 1].kind != Token::Kind::Open || !l[i + 2].is_word() ||
            l[i + 3].kind != Token::Kind::Close || l[i + 4].kind != Token::Kind::Equals)
            return error_at(v, usage);
        Expected<std::string> node = node_field(l[i + 2]);
        if (!node)
            return node.error();
        // Ground is the reference for all other voltages, so its value is not free to choose.
        if (*node == "0")
            return error_at(l[i + 2], "ground cannot be given a value");
        Expected<double> value = number(l[i + 5], ic ? "initial condition" : "nodeset value");
        if (!value)
            return value.error();
        into.push_back(NodeValue{*node, *value, l[i + 2].where()});
        out.add_node_value(l[i + 2]);
        i += 6;
    }
    return ok_status();
}

// .temp value: the circuit temperature in degrees Celsius.
Status temp(const Line &l, NetlistBuilder &out)
{
    if (l.size() < 2)
        return error_at(l[0], "too few fields; expected .temp value");
    Expected<double> t = number(l[1], "temperature");
    if (!t)
        return t.error();
    Status s = set_temperature(l[1], *t, out);
    if (!s)
        return s;
    return no_more(l, 2);
}

} // namespace

// .hdl "model.vhd": its architectures become models of the deck.
Status hdl(const Line &l, NetlistBuilder &out)
{
    if (l.size() < 2 || !l[1].is_word())
        return error_at(l[0], "expected a VHDL-AMS file name after .hdl");
    if (l.size() > 2)
        return error_at(l[2], "unexpected field");
    const Token &t = l[1];
    // A relative name is taken from the directory of the file that holds the command, not from the
    // working directory.
    out.netlist().hdl_sources.push_back({beside(t.file, t.text), SourceLocation{t.file, t.line, t.column}});
    return ok_status();
}

Status read_command(const Line &l, NetlistBuilder &out)
{
    const std::string cmd = lower_case(l[0].text);
    if (cmd == ".op")
        return op(l, out);
    if (cmd == ".dc")
        return dc(l, out);
    if (cmd == ".ac")
        return ac(l, out);
    if (cmd == ".tran")
        return tran(l, out);
    if (cmd == ".options" || cmd == ".option" || cmd == ".opt")
        return read_options(l, out);
    if (cmd == ".print" || cmd == ".save")
        return read_outputs(l, out);
    if (cmd == ".ic" || cmd == ".nodeset")
        return node_values(l, cmd == ".ic", out);
    if (cmd == ".temp")
        return temp(l, out);
    if (cmd == ".meas" || cmd == ".measure")
        return read_measure(l, out);
    if (cmd == ".hdl")
        return hdl(l, out);
    // Read with the study plan before the deck is expanded for a point.
    if (cmd == ".step")
        return ok_status();
    // Commands that only report on a run; skipping them changes no result.
    static const std::set<std::string> reports = {".plot", ".four", ".probe", ".width"};
    if (reports.count(cmd)) {
        out.note_once(cmd, l[0].where(), cmd + " is not supported by ams-host; skipped");
        return ok_status();
    }
    // An unknown command is an error and not a note, since ignoring it could change the results
    // unnoticed.
    return error_at(l[0], "unsupported command");
}

Status set_temperature(const Token &t, double celsius, NetlistBuilder &out)
{
    // The negated form refuses NaN as well.
    if (!(celsius > -273.15))
        return error_at(t, "temperature must be above absolute zero (-273.15 degrees Celsius)");
    out.netlist().options.temp = celsius;
    // Kept in step with the value, so that the location belongs to the setting that took effect
    // last.
    out.netlist().temp_where = t.where();
    return ok_status();
}

} // namespace ams
