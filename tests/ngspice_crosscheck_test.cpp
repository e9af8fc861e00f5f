// ams-host against ngspice on the examples, on decks of controlled sources,
// a nested .dc and .ic, and on seeded random thermal RC networks. Each deck is read once with the netlist reader and written again
// for ngspice with every plug-in instance N<x> p m IDEAL-Q_TO_HEAT_FLOW K=k
// q=V(a,b) as its equivalent "G<x> p m a b k", and every N<x> p m
// GREY-RADIATION_EXCHANGE eps=e area=a (the compiled model built out of the
// tree) as a B source with the same flow, in series with a zero-volt source
// that shows the flow. Operating points, DC sweeps and AC must agree to 1e-9
// relative; transients, computed with the same method and each choosing its
// own steps (tmax as the deck gives it), to 1e-3 of each signal's swing, with
// as many time points within a factor of two.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "netlist/netlist_reader.h"
#include "run_process.h"
#include "temp_dir.h"

namespace {

using Complex = std::complex<double>;

const std::string kHost = AMS_HOST_PATH;
const std::string kExamples = AMS_EXAMPLES_DIR;
const std::string kPluginModel = "IDEAL-Q_TO_HEAT_FLOW";
const std::string kRadiationModel = "GREY-RADIATION_EXCHANGE";
const double kStefanBoltzmann = 5.670374419e-8;

std::string lower(std::string s)
{
    for (char &c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string num(double v)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

// ---- ASCII raw files, as ngspice and ams-host write them --------------------

struct Plot {
    std::string name;
    bool complex = false;
    std::vector<std::string> vars;            // lower-case
    std::vector<std::vector<Complex>> values; // [var][point]

    int index(const std::string &var) const
    {
        for (size_t i = 0; i < vars.size(); ++i)
            if (vars[i] == var)
                return static_cast<int>(i);
        return -1;
    }
};

bool parse_raw(const std::string &path, Plot &plot, std::string &problem)
{
    std::ifstream in(path);
    if (!in) {
        problem = "cannot open " + path;
        return false;
    }
    std::string line;
    size_t nvars = 0, npoints = 0;
    while (std::getline(in, line)) {
        auto value_of = [&](const char *key) { return line.substr(std::string(key).size()); };
        if (line.rfind("Plotname:", 0) == 0)
            plot.name = value_of("Plotname: ");
        else if (line.rfind("Flags:", 0) == 0)
            plot.complex = line.find("complex") != std::string::npos;
        else if (line.rfind("No. Variables:", 0) == 0)
            nvars = std::stoul(value_of("No. Variables:"));
        else if (line.rfind("No. Points:", 0) == 0)
            npoints = std::stoul(value_of("No. Points:"));
        else if (line.rfind("Variables:", 0) == 0) {
            for (size_t v = 0; v < nvars && std::getline(in, line); ++v) {
                std::istringstream f(line);
                size_t index;
                std::string name;
                f >> index >> name;
                plot.vars.push_back(lower(name));
            }
        } else if (line.rfind("Values:", 0) == 0) {
            plot.values.assign(nvars, std::vector<Complex>(npoints));
            for (size_t p = 0; p < npoints; ++p) {
                size_t index;
                if (!(in >> index) || index != p) {
                    problem = path + ": bad point index near point " + std::to_string(p);
                    return false;
                }
                for (size_t v = 0; v < nvars; ++v) {
                    std::string tok;
                    in >> tok;
                    const size_t comma = tok.find(',');
                    const double re = std::strtod(tok.c_str(), nullptr);
                    const double im = comma == std::string::npos ? 0.0 : std::strtod(tok.c_str() + comma + 1, nullptr);
                    plot.values[v][p] = Complex(re, im);
                }
            }
            if (!in) {
                problem = path + ": truncated values";
                return false;
            }
            return true;
        }
    }
    problem = path + ": no Values section";
    return false;
}

// ---- the same circuit written for ngspice -----------------------------------

std::string waveform_text(const ams::Waveform &w)
{
    if (w.kind == ams::Waveform::Kind::None)
        return "";
    std::string s = w.kind == ams::Waveform::Kind::Pulse ? " PULSE("
                    : w.kind == ams::Waveform::Kind::Sin ? " SIN("
                                                         : " PWL(";
    for (size_t i = 0; i < w.params.size(); ++i)
        s += (i ? " " : "") + num(w.params[i]);
    return s + ")";
}

double generic(const ams::Element &e, const std::string &name, bool &found)
{
    for (const auto &[n, v] : e.plugin->generics)
        if (lower(n) == name) {
            found = true;
            return v;
        }
    found = false;
    return 0.0;
}

// The integration method and a .control block that runs every analysis of
// `n` and writes ngspice.<i>.raw for analysis i.
std::string control_section(const ams::Netlist &n, const std::string &dir)
{
    std::ostringstream d;
    // ngspice has no Euler option; first-order gear is backward Euler.
    switch (n.options.method) {
    case ams::Options::Method::Euler:
        d << ".options method=gear maxord=1\n";
        break;
    case ams::Options::Method::Gear:
        d << ".options method=gear maxord=" << n.options.maxord << "\n";
        break;
    case ams::Options::Method::Trapezoidal:
        d << ".options method=trap\n";
        break;
    }
    // The same Newton tolerances, which settle a nonlinear circuit.
    d << ".options reltol=" << num(n.options.reltol) << " abstol=" << num(n.options.abstol)
      << " vntol=" << num(n.options.vntol) << "\n";
    d << ".control\nset filetype=ascii\n";
    for (size_t i = 0; i < n.analyses.size(); ++i) {
        const ams::Analysis &a = n.analyses[i];
        switch (a.kind) {
        case ams::Analysis::Kind::Op:
            d << "op\n";
            break;
        case ams::Analysis::Kind::Dc:
            d << "dc " << a.dc_source << " " << num(a.dc_start) << " " << num(a.dc_stop) << " " << num(a.dc_step);
            if (!a.dc_source2.empty())
                d << " " << a.dc_source2 << " " << num(a.dc_start2) << " " << num(a.dc_stop2) << " " << num(a.dc_step2);
            d << "\n";
            break;
        case ams::Analysis::Kind::Ac:
            d << "ac "
              << (a.ac_sweep == ams::Analysis::AcSweep::Dec   ? "dec"
                  : a.ac_sweep == ams::Analysis::AcSweep::Oct ? "oct"
                                                              : "lin")
              << " " << a.ac_points << " " << num(a.ac_fstart) << " " << num(a.ac_fstop) << "\n";
            break;
        case ams::Analysis::Kind::Tran:
            // Without a tmax of its own ngspice chooses one, as ams-host does.
            d << "tran " << num(a.tstep) << " " << num(a.tstop) << " " << num(a.tstart)
              << (a.tmax > 0.0 ? " " + num(a.tmax) : std::string()) << (a.uic ? " uic" : "") << "\n";
            break;
        }
        d << "write " << dir << "/ngspice." << i << ".raw\n";
    }
    d << ".endc\n";
    return d.str();
}

bool is_radiation(const ams::Element &e) { return e.type == 'N' && lower(e.plugin->model) == lower(kRadiationModel); }

// The zero-volt source in series with a radiation instance's B source.
std::string flow_meter(const ams::Element &e) { return "vflow_" + lower(e.name); }

// B source and meter for sigma*eps*area*(V(p)^4 - V(m)^4), or empty.
std::string radiation_twin(const ams::Element &e)
{
    bool has_eps = false, has_area = false;
    const double eps = generic(e, "eps", has_eps);
    const double area = generic(e, "area", has_area);
    if (!has_area || e.nodes.size() != 2)
        return "";
    const double k = kStefanBoltzmann * (has_eps ? eps : 1.0) * area;
    const std::string p = "V(" + e.nodes[0] + ")", m = "V(" + e.nodes[1] + ")";
    const std::string between = "x_" + lower(e.name);
    return "B" + e.name + " " + e.nodes[0] + " " + between + " I=" + num(k) + "*(" + p + "*" + p + "*" + p + "*" + p +
           "-" + m + "*" + m + "*" + m + "*" + m + ")\n" + flow_meter(e) + " " + between + " " + e.nodes[1] + " DC 0\n";
}

// Returns an empty string when the netlist holds something with no ngspice twin.
std::string ngspice_deck(const ams::Netlist &n, const std::string &dir, std::string &problem)
{
    std::ostringstream d;
    d << "ngspice twin of " << n.title << "\n";
    for (const ams::Element &e : n.elements) {
        const std::string nodes = [&] {
            std::string s;
            for (const std::string &node : e.nodes)
                s += " " + node;
            return s;
        }();
        switch (e.type) {
        case 'R':
        case 'G':
        case 'E':
            d << e.name << nodes << " " << num(e.value) << "\n";
            break;
        case 'F':
        case 'H':
            d << e.name << nodes << " " << *e.control << " " << num(e.value) << "\n";
            break;
        case 'C':
        case 'L':
            d << e.name << nodes << " " << num(e.value) << (e.has_ic ? " IC=" + num(e.ic) : "") << "\n";
            break;
        case 'V':
        case 'I':
            d << e.name << nodes << " DC " << num(e.value);
            if (e.has_ac)
                d << " AC " << num(e.ac_mag) << " " << num(e.ac_phase_deg);
            d << waveform_text(*e.wave) << "\n";
            break;
        case 'N': {
            if (is_radiation(e)) {
                const std::string twin = radiation_twin(e);
                if (twin.empty()) {
                    problem = "no ngspice twin for " + e.name;
                    return "";
                }
                d << twin;
                break;
            }
            bool has_k = false, has_q = false;
            const double k = generic(e, "k", has_k);
            const double q = generic(e, "q", has_q);
            if (lower(e.plugin->model) != lower(kPluginModel) || !has_k || e.nodes.size() != 2) {
                problem = "no ngspice twin for " + e.name;
                return "";
            }
            if (has_q) // a constant input: a fixed heat flow
                d << "I" << e.name << nodes << " DC " << num(k * q) << "\n";
            else if (e.plugin->inputs.size() == 1)
                d << "G" << e.name << nodes << " " << e.plugin->inputs[0].node_plus << " "
                  << (e.plugin->inputs[0].node_minus.empty() ? "0" : e.plugin->inputs[0].node_minus) << " " << num(k)
                  << "\n";
            else {
                problem = "no input for " + e.name;
                return "";
            }
            break;
        }
        default:
            problem = std::string("element type ") + e.type + " has no twin";
            return "";
        }
    }
    for (const auto &[command, values] :
         {std::make_pair(".ic", &n.initial_conditions), std::make_pair(".nodeset", &n.nodesets)}) {
        if (values->empty())
            continue;
        d << command;
        for (const ams::NodeValue &v : *values)
            d << " V(" << v.node << ")=" << num(v.value);
        d << "\n";
    }
    d << control_section(n, dir) << ".end\n";
    return d.str();
}

// A deck's text for ngspice: each plug-in converter line
// "N<x> p m IDEAL-Q_TO_HEAT_FLOW K=k q=V(a[,b])" as "GN<x> p m a b k" (k may
// be an {expression}), and .end dropped so that a .control block can follow.
std::string with_converters_as_g(const std::string &text, std::string &problem)
{
    static const std::regex converter(
        R"(^\s*N(\S+)\s+(\S+)\s+(\S+)\s+IDEAL-Q_TO_HEAT_FLOW\s+K=(\S+)\s+q=V\(([^,)]+)(?:,([^)]+))?\)\s*$)",
        std::regex::icase);
    static const std::regex end_line(R"(^\s*\.end\s*$)", std::regex::icase);
    std::istringstream in(text);
    std::ostringstream out;
    std::string line;
    std::smatch m;
    bool title = true;
    while (std::getline(in, line)) {
        if (title) {
            title = false;
            out << line << "\n";
            continue;
        }
        if (std::regex_match(line, end_line))
            continue;
        if (std::regex_match(line, m, converter))
            line = "GN" + m[1].str() + " " + m[2].str() + " " + m[3].str() + " " + m[5].str() + " " +
                   (m[6].matched ? m[6].str() : "0") + " " + m[4].str();
        else if (!line.empty() && (line[0] == 'N' || line[0] == 'n'))
            problem += "no G twin for: " + line + "\n";
        out << line << "\n";
    }
    return out.str();
}

// ---- comparison ------------------------------------------------------------------

struct Expectation {
    std::string name;               // as ams-host names it, lower-case
    std::vector<Complex> reference; // ngspice's, or derived from ngspice's
};

Complex node_value(const Plot &ng, const std::string &node, size_t p, bool &ok)
{
    if (node == "0")
        return 0.0;
    const int i = ng.index("v(" + node + ")");
    if (i < 0) {
        ok = false;
        return 0.0;
    }
    return ng.values[static_cast<size_t>(i)][p];
}

// Every ngspice vector, each instance's quantities and pin flows from the
// node values ngspice found, and a nested .dc's outer source, which ngspice
// steps after each run of the inner one but does not write.
std::vector<Expectation> expectations(const ams::Netlist &n, const ams::Analysis &a, const Plot &ng,
                                      std::string &problem)
{
    std::vector<Expectation> out;
    const size_t first = ng.name.find("Operating Point") != std::string::npos ? 0 : 1;
    for (size_t v = first; v < ng.vars.size(); ++v)
        out.push_back({ng.vars[v], ng.values[v]});
    const size_t points = ng.values.empty() ? 0 : ng.values[0].size();
    if (a.kind == ams::Analysis::Kind::Dc && !a.dc_source2.empty()) {
        const size_t inner = static_cast<size_t>(std::floor((a.dc_stop - a.dc_start) / a.dc_step + 1e-9)) + 1;
        Expectation outer{lower(a.dc_source2), {}};
        for (size_t p = 0; p < points; ++p)
            outer.reference.push_back(a.dc_start2 + static_cast<double>(p / inner) * a.dc_step2);
        out.push_back(outer);
    }
    // ngspice computes the k-th par() of a .print as the node pa_<k>.
    for (size_t k = 0; k < n.computed_outputs.size(); ++k) {
        char node[32];
        std::snprintf(node, sizeof node, "v(pa_%02zu)", k);
        const int i = ng.index(node);
        if (i < 0) {
            problem = std::string("ngspice result lacks ") + node + " for " + n.computed_outputs[k].name;
            return {};
        }
        out.push_back({lower(n.computed_outputs[k].name), ng.values[static_cast<size_t>(i)]});
    }
    for (const ams::Element &e : n.elements) {
        if (is_radiation(e)) {
            const std::string name = lower(e.name);
            const int meter = ng.index("i(" + flow_meter(e) + ")");
            if (meter < 0) {
                problem = "ngspice result lacks the flow of " + e.name;
                return {};
            }
            Expectation tp{name + ".tp", {}}, tm{name + ".tm", {}}, flow_m{name + ".flow(m)", {}};
            bool ok = true;
            for (size_t p = 0; p < points; ++p) {
                tp.reference.push_back(node_value(ng, lower(e.nodes[0]), p, ok));
                tm.reference.push_back(node_value(ng, lower(e.nodes[1]), p, ok));
                flow_m.reference.push_back(-ng.values[static_cast<size_t>(meter)][p]);
            }
            if (!ok) {
                problem = "ngspice result lacks a node of " + e.name;
                return {};
            }
            const std::vector<Complex> &flow = ng.values[static_cast<size_t>(meter)];
            out.insert(out.end(), {tp, tm, {name + ".flow", flow}, {name + ".flow(p)", flow}, flow_m});
            continue;
        }
        if (e.type != 'N' || lower(e.plugin->model) != lower(kPluginModel))
            continue; // other models' twins are the deck's own B sources
        bool has_k = false, has_q = false, ok = true;
        const double k = generic(e, "k", has_k);
        const double q = generic(e, "q", has_q);
        Expectation input_q{lower(e.name) + ".q", {}};
        Expectation through{lower(e.name) + ".through", {}}, across{lower(e.name) + ".across", {}};
        Expectation flow_p{lower(e.name) + ".flow(p)", {}}, flow_m{lower(e.name) + ".flow(m)", {}};
        for (size_t p = 0; p < points; ++p) {
            Complex input = q;
            if (!has_q) {
                input = node_value(ng, e.plugin->inputs[0].node_plus, p, ok);
                if (!e.plugin->inputs[0].node_minus.empty())
                    input -= node_value(ng, e.plugin->inputs[0].node_minus, p, ok);
            }
            // In AC a constant input has no small-signal part.
            if (has_q && ng.complex)
                input = 0.0;
            input_q.reference.push_back(input);
            through.reference.push_back(k * input);
            flow_p.reference.push_back(k * input);
            flow_m.reference.push_back(-k * input);
            across.reference.push_back(node_value(ng, e.nodes[0], p, ok) - node_value(ng, e.nodes[1], p, ok));
        }
        if (!ok) {
            problem = "ngspice result lacks a node of " + e.name;
            return {};
        }
        out.push_back(input_q);
        out.push_back(through);
        out.push_back(across);
        out.push_back(flow_p);
        out.push_back(flow_m);
    }
    return out;
}

double interpolate(const std::vector<Complex> &t, const std::vector<Complex> &y, double at)
{
    auto it = std::lower_bound(t.begin(), t.end(), at, [](const Complex &a, double b) { return a.real() < b; });
    if (it == t.begin())
        return y.front().real();
    if (it == t.end())
        return y.back().real();
    const size_t i = static_cast<size_t>(it - t.begin());
    const double t0 = t[i - 1].real(), t1 = t[i].real();
    if (t1 == t0)
        return y[i].real();
    const double w = (at - t0) / (t1 - t0);
    return y[i - 1].real() + w * (y[i].real() - y[i - 1].real());
}

// How close the results must be: op, dc and ac relative to each value,
// transients to a part of each signal's swing or of its peak, whichever is
// larger.
struct Tolerance {
    double relative = 1e-9;
    double of_swing = 1e-3;
    double of_peak = 0.0;
};

void compare_plot(const ams::Netlist &n, const ams::Analysis &a, const Plot &ours, const Plot &ng,
                  const std::string &where, const Tolerance &tolerance = Tolerance())
{
    std::string problem;
    const std::vector<Expectation> refs = expectations(n, a, ng, problem);
    ASSERT_TRUE(problem.empty()) << where << ": " << problem;
    ASSERT_FALSE(refs.empty()) << where;
    const bool tran = a.kind == ams::Analysis::Kind::Tran;
    const bool has_scale = a.kind != ams::Analysis::Kind::Op;
    const size_t our_points = ours.values.empty() ? 0 : ours.values[0].size();
    if (!tran) {
        ASSERT_EQ(our_points, ng.values[0].size()) << where << ": number of points";
        if (has_scale) {
            for (size_t p = 0; p < our_points; ++p)
                ASSERT_NEAR(ours.values[0][p].real(), ng.values[0][p].real(), 1e-9 * std::abs(ng.values[0][p]))
                    << where << ": scale at point " << p;
        }
    } else {
        ASSERT_GT(our_points, 1u) << where;
        EXPECT_EQ(ours.values[0].front().real(), a.tstart) << where;
        EXPECT_NEAR(ours.values[0].back().real(), a.tstop, 1e-9 * a.tstop) << where;
        // Both choose their steps: as many points within a factor of two.
        const size_t their_points = ng.values[0].size();
        EXPECT_LE(our_points, 2 * their_points) << where;
        EXPECT_LE(their_points, 2 * our_points) << where;
        std::printf("%s: %zu time points, ngspice %zu\n", where.c_str(), our_points, their_points);
    }
    // Without .print every signal is written and each ngspice vector must be
    // among them; with .print, each signal written must have a reference.
    if (n.outputs.empty()) {
        for (const Expectation &ref : refs)
            EXPECT_GE(ours.index(ref.name), 0) << where << ": ams-host wrote no " << ref.name;
    }
    for (size_t v = has_scale ? 1 : 0; v < ours.vars.size(); ++v) {
        const bool known =
            std::any_of(refs.begin(), refs.end(), [&](const Expectation &r) { return r.name == ours.vars[v]; });
        EXPECT_TRUE(known) << where << ": no ngspice reference for " << ours.vars[v];
    }
    for (const Expectation &ref : refs) {
        const int i = ours.index(ref.name);
        if (i < 0)
            continue;
        const std::vector<Complex> &mine = ours.values[static_cast<size_t>(i)];
        double peak = 0.0, lo = INFINITY, hi = -INFINITY;
        for (const Complex &z : ref.reference) {
            peak = std::max(peak, std::abs(z));
            lo = std::min(lo, z.real());
            hi = std::max(hi, z.real());
        }
        int reported = 0;
        for (size_t p = 0; p < our_points && reported < 3; ++p) {
            Complex expected, got = mine[p];
            double tol;
            if (tran) {
                expected = interpolate(ng.values[0], ref.reference, ours.values[0][p].real());
                tol = std::max(tolerance.of_swing * (hi - lo), tolerance.of_peak * peak) + 1e-9 * peak + 1e-12;
            } else {
                expected = ref.reference[p];
                tol = tolerance.relative * std::max(std::abs(expected), std::abs(got)) + 1e-12 * std::max(peak, 1.0);
            }
            if (std::abs(got - expected) > tol) {
                ADD_FAILURE() << where << ": " << ref.name << " at point " << p << " (scale "
                              << (has_scale ? ours.values[0][p].real() : 0.0) << "): ams-host " << got << ", ngspice "
                              << expected << ", difference " << std::abs(got - expected) << " > " << tol;
                ++reported;
            }
        }
    }
}

class Crosscheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!ams_test::program_on_path("ngspice"))
            GTEST_SKIP() << "ngspice is not installed";
        ASSERT_TRUE(tmp_.ok());
        dir_ = tmp_.path();
    }
    void TearDown() override
    {
        if (dir_.empty() || !HasFailure())
            return;
        tmp_.keep();
        std::printf("decks and results kept in %s\n", dir_.c_str());
    }

    // Runs both simulators on the deck, ngspice on its flat twin, and
    // compares every analysis.
    void check(const std::string &deck_path, const std::string &host = kHost)
    {
        ams::Expected<ams::Netlist> parsed = ams::read_netlist_file(deck_path);
        ASSERT_TRUE(parsed) << parsed.error().message;
        std::string problem;
        const std::string twin = ngspice_deck(*parsed, dir_, problem);
        ASSERT_FALSE(twin.empty()) << problem;
        compare_runs(*parsed, deck_path, write("ngspice.cir", twin), host);
    }

    // ngspice reads the deck's own text, so it expands the subcircuits and
    // evaluates the expressions itself; plug-in converters become their G
    // twins. `ngspice_text`, when given, is the text ngspice reads instead.
    void check_as_written(const std::string &deck_path, std::string ngspice_text = "")
    {
        ams::Expected<ams::Netlist> parsed = ams::read_netlist_file(deck_path);
        ASSERT_TRUE(parsed) << parsed.error().message;
        if (ngspice_text.empty()) {
            std::ifstream in(deck_path);
            std::stringstream text;
            text << in.rdbuf();
            ngspice_text = text.str();
        }
        std::string problem;
        const std::string body = with_converters_as_g(ngspice_text, problem);
        ASSERT_TRUE(problem.empty()) << problem;
        compare_runs(*parsed, deck_path, write("ngspice.cir", body + control_section(*parsed, dir_) + ".end\n"));
    }

    // ngspice runs the deck unchanged: its own .control block must write
    // ngspice.<i>.raw for analysis i into the deck's folder.
    void check_unchanged(const std::string &deck_path)
    {
        ams::Expected<ams::Netlist> parsed = ams::read_netlist_file(deck_path);
        ASSERT_TRUE(parsed) << parsed.error().message;
        compare_runs(*parsed, deck_path, deck_path);
    }

    void compare_runs(const ams::Netlist &n, const std::string &deck_path, const std::string &ngspice_path,
                      const std::string &host = kHost)
    {
        ASSERT_FALSE(n.analyses.empty());
        const ams_test::ProcessResult ng = ams_test::run_process({"ngspice", "-b", ngspice_path}, dir_);
        // In batch mode ngspice exits with 1 when the deck has no .print of its
        // own, so its raw files, checked below, are what tells success.
        ASSERT_GE(ng.exit_code, 0) << ng.out << ng.err;
        const std::string raw = dir_ + "/ams.raw";
        const ams_test::ProcessResult ours = ams_test::run_process({host, "-q", "-r", raw, deck_path}, dir_);
        ASSERT_EQ(ours.exit_code, 0) << ours.err;

        std::string problem;
        const std::vector<std::string> tags = ams::analysis_tags(n.analyses);
        for (size_t i = 0; i < n.analyses.size(); ++i) {
            Plot mine, theirs;
            const std::string our_file = n.analyses.size() > 1 ? ams::path_for_analysis(raw, tags[i]) : raw;
            ASSERT_TRUE(parse_raw(our_file, mine, problem)) << problem;
            ASSERT_TRUE(parse_raw(dir_ + "/ngspice." + std::to_string(i) + ".raw", theirs, problem))
                << problem << "\n"
                << ng.out << ng.err;
            compare_plot(n, n.analyses[i], mine, theirs, deck_path + " " + tags[i], tolerance_);
        }
    }

    std::string write(const std::string &name, const std::string &text) { return tmp_.write(name, text); }

    ams_test::TempDir tmp_{"ngspice_crosscheck"};
    std::string dir_;
    Tolerance tolerance_;
};

TEST_F(Crosscheck, ThermalNetworkExample) { check(kExamples + "/thermal_network.cir"); }

TEST_F(Crosscheck, MultiInstanceExample) { check(kExamples + "/multi_instance.cir"); }

// E, F and H in every analysis, with their branch currents and that of an
// inductor; F and H read a source, a 0 V ammeter and the E and H sources.
TEST_F(Crosscheck, ControlledSources)
{
    check(write("controlled.cir", R"(controlled sources
V1 a 0 DC 2 AC 1 PULSE(0 2 1m 1m 1m 5m 20m)
R1 a b 1k
R2 b 0 2k
E1 c 0 b 0 3
R3 c 0 1k
C1 c 0 1u
F1 0 d V1 2
R4 d 0 100
C2 d 0 10u
H1 e 0 V1 500
R5 e 0 1k
L1 a f 10m
Vs f ff 0
R6 ff 0 10
H2 h 0 Vs 100
R7 h 0 1k
E2 k m c e 0.5
R8 k 0 1k
R9 m 0 2k
F2 0 u E1 0.5
R10 u 0 1k
H3 w 0 H1 20
R11 w 0 1k
.op
.dc V1 0 2 0.25
.ac dec 5 10 100k
.tran 0.1m 20m 0 0.1m
.end
)"));
}

TEST_F(Crosscheck, NestedDcSweep)
{
    check(write("nested.cir", R"(nested dc sweep
V1 a 0 DC 1
I2 0 c DC 1m
R1 a b 1k
R2 b c 2k
R3 c 0 3k
E1 d 0 b c 2
R4 d 0 1k
.dc V1 0 2 0.5 I2 0 2m 0.5m
.end
)"));
}

// .ic holds b and c while the transient's operating point is found (.op
// ignores it); with uic the capacitors start from the .ic values instead,
// C2's own IC= winning and C3, between d and b, taking V(d) = 0 - V(b).
TEST_F(Crosscheck, InitialConditionsWithAndWithoutUic)
{
    check(write("ic.cir", R"(initial conditions
V1 a 0 DC 1
R1 a b 1k
C1 b 0 1u
R2 b c 1k
C2 c 0 2u IC=1
R3 c 0 3k
R4 a d 1k
C3 d b 0.5u
.ic V(b)=5 V(c)=2
.op
.tran 20u 5m 0 20u
.tran 20u 5m 0 20u uic
.end
)"));
}

// Neither gives a maximum step: each chooses its own from tstep and the
// span, and the steps between follow the truncation error.
TEST_F(Crosscheck, PulseDrivenCauerLadderWithoutTmax)
{
    for (const std::string method : {"trap", "gear"}) {
        SCOPED_TRACE(method);
        check(write("cauer_" + method + ".cir", "pulse-driven Cauer ladder, " + method + R"(
Vp p 0 PULSE(0 10 1m 0.1m 0.1m 4m 20m)
Vamb amb 0 25
N1 amb j IDEAL-Q_TO_HEAT_FLOW K=0.9 q=V(p)
Cj j 0 1m
Rjc j c 0.5
Cc c 0 5m
Rcs c hs 1
Chs hs 0 50m
Rsa hs amb 2
.options method=)" + method + R"(
.tran 1m 200m
.end
)"));
    }
}

// A 10 us power pulse on a junction, then a heatsink settling for minutes:
// time constants from 10 us to 1000 s in one run of a few thousand steps.
TEST_F(Crosscheck, ThermalTransientOverDecadesOfTime)
{
    check(write("decades.cir", R"(junction pulse and heatsink settling
Vp p 0 PWL(0 0 1m 0 1.001m 50 1.01m 50 1.011m 0 10 0 10.01 5)
Vamb amb 0 25
N1 amb j IDEAL-Q_TO_HEAT_FLOW K=1 q=V(p)
Cj j 0 20u
Rj j d 0.5
Cd d 0 2m
Rd d c 0.5
Cc c 0 0.2
Rc c s 0.5
Cs s 0 20
Rs s h 0.5
Ch h 0 2000
Rh h amb 0.5
.tran 1 3000
.end
)"));
}

// Heat capacities only, no path to ground: with uic no operating point is
// solved, so none is needed.
TEST_F(Crosscheck, AdiabaticNetworkWithUic)
{
    check_as_written(write("adiabatic.cir", "adiabatic heating\n"
                                            "Ip 0 j PULSE(0 10 0 1m 1m 1 2)\n"
                                            "Cj j 0 0.1\n"
                                            "Cjc j c 0.5\n"
                                            "Cc c 0 1\n"
                                            ".tran 10m 2 uic\n"
                                            ".end\n"));
}

// Measurements of expressions: par() of signals (the time a junction spends
// above a limit, the peak of a product, where a difference crosses) and
// PARAM of the measurements before, as .meas lines of the deck ngspice
// reads too (its meas command takes no par()); ngspice prints six digits.
TEST_F(Crosscheck, MeasurementsOfExpressions)
{
    const std::string deck = write("expressions.cir", "time above a limit\n"
                                                      "Ip 0 j PULSE(0 150 1m 1u 1u 50m 100m)\n"
                                                      "Rj j c 0.8\nCj j 0 10m\nRc c 0 0.2\nCc c 0 50m\n"
                                                      ".tran 0.1m 100m\n"
                                                      ".meas tran above INTEG par('V(j)>110') FROM=0 TO=100m\n"
                                                      ".meas tran peak MAX par('V(j)*V(c)')\n"
                                                      ".meas tran cross WHEN par('V(j)-V(c)')=60 RISE=1\n"
                                                      ".meas tran jmax MAX V(j)\n.meas tran jmin MIN V(j)\n"
                                                      ".meas tran swing PARAM='jmax-jmin'\n"
                                                      ".end\n");
    const ams_test::ProcessResult ng = ams_test::run_process({"ngspice", "-b", deck}, dir_);
    ASSERT_GE(ng.exit_code, 0) << ng.err;
    std::map<std::string, double> reference;
    static const std::regex printed(R"(^(\w+)\s+=\s+(\S+).*$)");
    std::istringstream lines(ng.out);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_match(line, m, printed))
            reference.emplace(m[1].str(), std::strtod(m[2].str().c_str(), nullptr));
    }
    const ams_test::ProcessResult run = ams_test::run_process({kHost, "-q", "-o", dir_ + "/out.csv", deck}, dir_);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    std::istringstream csv(ams_test::read_file(dir_ + "/out.meas.csv"));
    std::string line;
    std::getline(csv, line);
    size_t compared = 0;
    while (std::getline(csv, line)) {
        const std::string name = line.substr(0, line.find(','));
        const double ours = std::strtod(line.c_str() + line.find(',') + 1, nullptr);
        auto it = reference.find(name);
        ASSERT_NE(it, reference.end()) << name << ": no result from ngspice\n" << ng.out;
        EXPECT_NEAR(ours, it->second, 1e-3 * std::fabs(it->second)) << name;
        ++compared;
    }
    EXPECT_EQ(compared, 6u);
}

// par() columns of .print in a transient and a DC sweep, ngspice reading
// the same .print line.
TEST_F(Crosscheck, PrintedExpressionsInTranAndDc)
{
    check_as_written(write("printed.cir",
                           "junction and case\n"
                           "Ip 0 j PULSE(0 150 1m 1u 1u 50m 100m)\n"
                           "Rj j c 0.8\nCj j 0 10m\nRc c 0 0.2\nCc c 0 50m\n"
                           ".tran 0.1m 100m\n"
                           ".dc Ip 0 150 10\n"
                           ".print tran V(j) par('V(j)-V(c)') par('V(j)*V(c)/100') par('exp(-V(c)/50)')\n"
                           ".end\n"));
}

// ---- the netlist language, read by both simulators ----------------------------

TEST_F(Crosscheck, PackageSubcircuitExample) { check_as_written(kExamples + "/package_subcircuit.cir"); }

TEST_F(Crosscheck, ParameterExpressions)
{
    check_as_written(write("params.cir",
                           "parameter expressions\n"
                           ".param rbase=1k ratio={2**3**2/8} cap='1u*ratio'\n"
                           ".param gain={ratio > 4 ? 0.5 : 0.25} tau={rbase*cap}\n"
                           "+ vmax={max(2, sqrt(16))} rtop = rbase*ratio/8\n"
                           ".param rlast={abs(-2k) + log10(1000)*100 + exp(0)*ln(1)}\n"
                           "V1 in 0 DC {vmax} AC 1 PULSE(0 {vmax} {tau/10} {tau/100} {tau/100} {tau*2} {tau*5})\n"
                           "R1 in a {rtop}\n"
                           "C1 a 0 {cap}\n"
                           "R2 a b {rbase * (1 + floor(2.7) - ceil(0.2))}\n"
                           "G1 0 b a 0 {gain*1m}\n"
                           "R3 b 0 {rlast}\n"
                           "C2 b 0 {cap/ratio}\n"
                           ".op\n"
                           ".dc V1 0 {vmax} {vmax/8}\n"
                           ".ac dec 5 1 1meg\n"
                           ".tran {tau/50} {tau*10} 0 {tau/50}\n"
                           ".end\n"));
}

TEST_F(Crosscheck, DeckAsNgspiceUsersWriteIt)
{
    // Flag options, .temp, inline comments, .save all, a .control block and
    // no .end: ngspice and ams-host read the very same file.
    check_unchanged(write("user.cir", "RC thermal ladder, junction to ambient\n"
                                      "* three stages, power stepped on at 1 ms\n"
                                      ".options noinit klu acct norefvalue\n"
                                      ".param p=2\n"
                                      ".temp 25\n"
                                      "Vamb amb 0 25 ; ambient, degC\n"
                                      "Ip amb j DC 0 PWL(0 0 1m 0 1.1m {p} 20m {p}) $ heating power, W\n"
                                      "R1 j n1 0.5\n"
                                      "C1 j 0 1m\n"
                                      "R2 n1 n2 1\n"
                                      "C2 n1 0 5m\n"
                                      "R3 n2 amb 2\n"
                                      "C3 n2 0 20m\n"
                                      ".tran 0.1m 50m 0 0.1m\n"
                                      ".save all\n"
                                      ".control\n"
                                      "set filetype=ascii\n"
                                      "run\n"
                                      "write ngspice.0.raw\n"
                                      "plot v(j) v(n1) v(n2)\n"
                                      ".endc\n"));
}

TEST_F(Crosscheck, PwlFromAFileAgainstTheSameWaveformInline)
{
    write("power.csv", "time,watts\n0,0\n0.5,0\n0.52,10\n8,10\n8.02,2\n20,2\n");
    const std::string deck = "power from a file\n"
                             "Vpw pw 0 DC 10 PWL FILE=power.csv\n"
                             "Vamb amb 0 25\n"
                             "N1 amb j IDEAL-Q_TO_HEAT_FLOW K=0.8 q=V(pw)\n"
                             "Rjc j c 0.5\nCj j 0 0.1\nRca c amb 2\nCc c 0 1\n"
                             ".tran 5m 20 0 5m\n";
    std::string inline_deck = deck;
    inline_deck.replace(inline_deck.find("PWL FILE=power.csv"), 18, "PWL(0 0 0.5 0 0.52 10 8 10 8.02 2 20 2)");
    check_as_written(write("pwl_file.cir", deck), inline_deck);
}

// Resistors with TC1= and TC2= at a .temp away from tnom.
TEST_F(Crosscheck, ResistorsAtATemperature)
{
    check_as_written(write("tc.cir", "temperature coefficients\n"
                                     ".temp 100\n"
                                     ".options tnom=25\n"
                                     "I1 0 a 1\n"
                                     "R1 a 0 100 tc1=3.9m tc2=1e-6\n"
                                     "R2 a b 50 TC1=-1m\n"
                                     "R3 b 0 50\n"
                                     "C1 b 0 1m\n"
                                     ".op\n"
                                     ".tran 1m 0.5\n"
                                     ".end\n"));
}

// .func, .include of a name in single quotes and a section of a library
// file, as ngspice reads them.
TEST_F(Crosscheck, FunctionsIncludesAndLibrarySections)
{
    write("stages.lib", "* package stages\n.lib small\nRs j c 2\n.endl small\n"
                        ".lib large\nRs j c {rth(0.5, 1)}\nCs c 0 {cth(2m)}\n.endl\n");
    write("params.inc", ".param rbase=1\n");
    check_as_written(write("functions.cir", "functions and libraries\n"
                                            ".func rth(x, n) {x*n + rbase/2}\n"
                                            ".func cth(c) '10*c'\n"
                                            ".include 'params.inc'\n"
                                            ".lib 'stages.lib' large\n"
                                            "Ip 0 j PULSE(0 2 1m 1u 1u 50m 100m)\n"
                                            "Cj j 0 {cth(0.1m)}\n"
                                            "Rc c 0 {rth(rbase, 3)}\n"
                                            ".tran 0.1m 100m\n"
                                            ".end\n"));
}

// A load cycle repeated from r= on and delayed by td=, its power the
// third column of a CSV file: ngspice reads the same waveform inline (on a
// V source: its I source takes no r= or td=).
TEST_F(Crosscheck, RepeatingPwlFromAColumnOfACsv)
{
    write("loads.csv", "time,idle,full\n0,0,0\n1,0.5,0\n1.1,0.5,5\n3,0.5,5\n3.1,0.5,0\n5,0.5,0\n");
    const std::string deck = "repeated load cycle\n"
                             "Vp p 0 PWL FILE=loads.csv COLUMN=full r=1 td=2\n"
                             "Gp 0 j p 0 1\nRj j c 0.2\nCj j 0 0.5\nRc c 0 1\nCc c 0 4\n"
                             ".print V(j) V(c)\n" // ngspice does not land on the delayed corners of V(p)
                             ".tran 10m 30\n";
    std::string inline_deck = deck;
    inline_deck.replace(inline_deck.find("PWL FILE=loads.csv COLUMN=full"), 30, "PWL(0 0 1 0 1.1 5 3 5 3.1 0 5 0)");
    check_as_written(write("repeated.cir", deck), inline_deck);
}

// The nonlinear model built against the installed package, run by the
// installed ams-host, which finds it among the models installed beside it:
// Newton on the plug-in's Jacobian in op, dc and tran, AC linearised at the
// operating point.
TEST_F(Crosscheck, CompiledModelExample)
{
    check(kExamples + "/compiled_model/radiation.cir", AMS_INSTALLED_HOST_PATH);
}

// ---- models compiled by ams-vhdl ---------------------------------------------------

// The examples of examples/vhdl against behavioural twins (B sources and
// capacitors) that ngspice runs: Newton on the generated Jacobians in op,
// dc and tran, AC linearised at the operating point, charges integrated in
// the transient and j omega in AC.
// Within 1e-6: on the nonlinear thermal loop ngspice's Newton stops about
// 3e-9 short of the root (ours agrees with a 30-digit solution to 16 digits).
class VhdlCrosscheck : public Crosscheck {
protected:
    VhdlCrosscheck() { tolerance_.relative = 1e-6; }
    void check_vhdl(const std::string &deck, const std::string &twin)
    {
        setenv("AMS_MODEL_PATH", AMS_VHDL_MODELS_DIR, 1);
        check_as_written(deck, twin);
        unsetenv("AMS_MODEL_PATH");
    }
};

TEST_F(VhdlCrosscheck, ElectrothermalExample)
{
    const std::string r = "(100*(1+0.004*(V(j)-25)))";
    const std::string law = "0.01*V(j,air)*pow(V(j,air)*V(j,air)+0.01,0.125)";
    check_vhdl(kExamples + "/vhdl/electrothermal.cir", "ngspice twin of the electro-thermal example\n"
                                                       "V1 in 0 DC 10 AC 1 PULSE(0 10 20 1 1 200 1000)\n"
                                                       "Rs in a 10\n"
                                                       "B1 a 0 I=V(a)/" +
                                                           r +
                                                           "\n"
                                                           "B2 0 j I=V(a)*V(a)/" +
                                                           r +
                                                           "\n"
                                                           "C2 j 0 2\n"
                                                           "B3 j air I=(V(j,air) > 0) ? 1.5*" +
                                                           law + " : 0.7*" + law +
                                                           "\n"
                                                           "Vair air 0 DC 25\n"
                                                           ".options reltol=1e-9\n");
}

// The radiation model and the converter compiled from their VHDL-AMS
// sources in place of the hand-written ones.
TEST_F(VhdlCrosscheck, CompiledInPlaceOfHandWrittenModels)
{
    setenv("AMS_MODEL_PATH", AMS_VHDL_MODELS_DIR, 1);
    for (const char *deck : {"/compiled_model/radiation.cir", "/thermal_network.cir", "/multi_instance.cir"}) {
        SCOPED_TRACE(deck);
        check(kExamples + deck);
    }
    unsetenv("AMS_MODEL_PATH");
}

// A thermal mass starting from its .ic temperature, held there for the
// operating point or, with uic, at t = 0: its charge starts from there.
TEST_F(VhdlCrosscheck, ThermalMassFromItsInitialTemperature)
{
    for (const char *uic : {"", " uic"}) {
        SCOPED_TRACE(uic);
        const std::string body = "Thermal mass cooling\n"
                                 "Iheat 0 j DC 0 PULSE(0 4 5 1 1 5 100)\n"
                                 "R1 j 0 5\n"
                                 ".ic V(j)=50\n";
        const std::string deck =
            write(std::string("mass") + uic + ".cir",
                  body + "N1 j LUMPED-THERMAL_MASS c=2\n.print V(j)\n.tran 0.1 30" + uic + "\n.end\n");
        check_vhdl(deck, body + "C1 j 0 2\n");
    }
}

const char kDiodeTwin[] = "ngspice twin of the diode example\n"
                          "V1 in 0 DC 0.7 AC 1 SIN(0.3 0.5 10MEG)\n"
                          "R1 in a 1k\n"
                          "B1 a 0 I=1e-14*(exp(V(a)/0.025852)-1)\n"
                          "C1 a 0 20p\n"
                          ".options reltol=1e-9\n";

TEST_F(VhdlCrosscheck, DiodeExample) { check_vhdl(kExamples + "/vhdl/diode.cir", kDiodeTwin); }

// The junction charge integrated by each method, its truncation error
// choosing the steps, as ngspice integrates the capacitor.
TEST_F(VhdlCrosscheck, DiodeChargeWithGearAndEuler)
{
    std::ifstream in(kExamples + "/vhdl/diode.cir");
    std::stringstream deck;
    deck << in.rdbuf();
    for (const char *method : {"gear", "euler"}) {
        SCOPED_TRACE(method);
        std::string text = deck.str();
        text.insert(text.find(".print"), std::string(".options method=") + method + "\n");
        check_vhdl(write(std::string("diode_") + method + ".cir", text), kDiodeTwin);
    }
}

// ---- measurements -----------------------------------------------------------------

// Every kind of .meas in each analysis, on an RC low-pass and a series RLC
// that rings: ngspice runs the same lines as meas commands after each
// analysis and prints the results to 16 digits; ams-host writes them to
// NAME.meas.csv at full precision. DC and AC agree to 1e-6 (ngspice keeps
// seven digits), the transient, which has its own time points, to 1e-3.
// (ngspice 39 makes no WHEN between two signals.)
TEST_F(Crosscheck, MeasurementsOfEveryKind)
{
    struct Meas {
        const char *analysis;
        const char *line; // NAME then what ngspice and ams-host both read
    };
    const Meas measures[] = {
        {"dc", "d_find FIND v(out) AT=2.5"},
        {"dc", "d_when WHEN v(out)=3"},
        {"dc", "d_fwhen FIND i(v1) WHEN v(out)=3"},
        {"dc", "d_max MAX v(out) FROM=2 TO=7"},
        {"dc", "d_min MIN v(out) FROM=2 TO=7"},
        {"dc", "d_pp PP v(out)"},
        {"dc", "d_avg AVG v(out) FROM=2 TO=7"},
        // Simpson's rules along the even sweep: three eighths and a trapezoid, three eighths and one third.
        {"dc", "d_rms4 RMS v(out) FROM=0 TO=4"},
        {"dc", "d_rms5 RMS v(out) FROM=0 TO=5"},
        {"dc", "d_integ INTEG v(out) FROM=1 TO=3.5"},
        {"dc", "d_trig TRIG v(out) VAL=1 RISE=1 TARG v(out) VAL=4 RISE=1"},
        {"ac", "a_find FIND vdb(out) AT=1k"},
        {"ac", "a_findp FIND vp(out) AT=1k"},
        {"ac", "a_when WHEN vdb(out)=-10"},
        {"ac", "a_fwhen FIND vp(c) WHEN vdb(out)=-10"},
        {"ac", "a_max MAX vm(c)"},
        {"ac", "a_min MIN vm(b)"},
        {"ac", "a_pp PP vdb(c)"},
        {"ac", "a_avg AVG vm(c)"},
        {"ac", "a_rms RMS vm(c) FROM=1 TO=10k"},
        {"ac", "a_integ INTEG vm(c) FROM=10 TO=5k"},
        {"ac", "a_trig TRIG vdb(c) VAL=0.5 RISE=1 TARG vdb(c) VAL=0.5 FALL=1"},
        {"tran", "t_find FIND v(out) AT=3.3m"},
        {"tran", "t_rise WHEN v(c)=1 RISE=2"},
        {"tran", "t_fall WHEN v(c)=1 FALL=1"},
        {"tran", "t_cross WHEN v(c)=1 CROSS=3"},
        {"tran", "t_last WHEN v(c)=1 CROSS=LAST"},
        {"tran", "t_td WHEN v(c)=1 RISE=1 TD=1.5m"},
        {"tran", "t_fwhen FIND v(out) WHEN v(c)=1 FALL=2"},
        {"tran", "t_max MAX v(c)"},
        {"tran", "t_min MIN v(c) FROM=1m TO=15m"},
        {"tran", "t_pp PP v(c) FROM=1m TO=15m"},
        {"tran", "t_avg AVG v(out)"},
        {"tran", "t_rms RMS v(c)"},
        {"tran", "t_integ INTEG i(v1) FROM=0 TO=10m"},
        {"tran", "t_trig TRIG v(out) VAL=0.1 RISE=1 TARG v(out) VAL=0.6 RISE=1"},
        {"tran", "t_at TRIG AT=2m TARG v(out) VAL=0.3 FALL=1"},
    };
    const std::string circuit = "V1 in 0 DC 1 AC 1 PULSE(0 1 1m 0.1m 0.1m 5m 20m)\n"
                                "R1 in out 1k\nC1 out 0 1u\nR2 out 0 3k\n"
                                "R3 in b 100\nL1 b c 10m\nC2 c 0 1u\n";
    const char *analyses[][2] = {{"dc", "dc V1 0 10 1"}, {"ac", "ac dec 10 1 1meg"}, {"tran", "tran 0.1m 20m"}};
    std::string ours = "measurements\n" + circuit, theirs = ours + ".control\nset numdgt=16\n";
    for (const auto &[kind, command] : analyses) {
        ours += "." + std::string(command) + "\n";
        theirs += std::string(command) + "\n";
        for (const Meas &m : measures) {
            if (std::string(m.analysis) != kind)
                continue;
            ours += ".meas " + std::string(kind) + " " + m.line + "\n";
            theirs += "meas " + std::string(kind) + " " + m.line + "\n";
            theirs += "print " + std::string(m.line).substr(0, std::string(m.line).find(' ')) + "\n";
        }
    }
    theirs += ".endc\n.end\n";
    const ams_test::ProcessResult ng = ams_test::run_process({"ngspice", "-b", write("ngspice.cir", theirs)}, dir_);
    ASSERT_GE(ng.exit_code, 0) << ng.err;
    std::map<std::string, double> reference;
    static const std::regex printed(R"(^(\w+) = (\S+)$)");
    std::istringstream lines(ng.out);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_match(line, m, printed))
            reference.emplace(m[1].str(), std::strtod(m[2].str().c_str(), nullptr));
    }
    const ams_test::ProcessResult run =
        ams_test::run_process({kHost, "-q", "-o", dir_ + "/out.csv", write("ours.cir", ours + ".end\n")}, dir_);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    for (const auto &[kind, command] : analyses) {
        std::ifstream csv(dir_ + "/out." + kind + ".meas.csv");
        ASSERT_TRUE(csv) << kind;
        std::string line;
        std::getline(csv, line);
        EXPECT_EQ(line, "name,value");
        const double tol = std::string(kind) == "tran" ? 1e-3 : 1e-6;
        size_t made = 0;
        while (std::getline(csv, line)) {
            const std::string name = line.substr(0, line.find(','));
            const std::string value = line.substr(line.find(',') + 1);
            const auto it = reference.find(name);
            ASSERT_NE(it, reference.end()) << name << ": no result from ngspice\n" << ng.out;
            ASSERT_FALSE(value.empty()) << name << ": not made by ams-host\n" << run.err;
            const double v = std::strtod(value.c_str(), nullptr);
            EXPECT_NEAR(v, it->second, tol * std::fabs(it->second) + 1e-12) << name;
            ++made;
        }
        EXPECT_GT(made, 5u) << kind;
    }
}

// ---- seeded random networks -----------------------------------------------------

// Only the raw generator output is used, so the same seed gives the same
// network with every standard library.
class Dice {
public:
    explicit Dice(unsigned seed) : gen_(seed) {}
    double uniform(double lo, double hi) { return lo + (hi - lo) * (static_cast<double>(gen_()) / 4294967296.0); }
    size_t below(size_t n) { return static_cast<size_t>(gen_() % n); }
    bool chance(double p) { return uniform(0.0, 1.0) < p; }

private:
    std::mt19937 gen_;
};

struct NetworkShape {
    double c_min, c_max; // heat capacities, J/K
    double tstep, tstop;
    const char *method; // "trap" or "euler"
    bool dc_sweep;
};

// Thermal RC network around an ambient node: a resistor tree reaching every
// node from ambient, a few extra resistors, capacitors to the reference,
// heat sources driven by power nodes (some differential, some constant).
std::string random_network(unsigned seed, const NetworkShape &shape)
{
    Dice dice(seed);
    std::ostringstream d;
    d << "random thermal network " << seed << "\n";
    const size_t nodes = 3 + dice.below(4);
    std::vector<std::string> names{"amb"};
    for (size_t i = 1; i <= nodes; ++i)
        names.push_back("n" + std::to_string(i));
    const double t = shape.tstop;
    d << "Vamb amb 0 DC " << num(dice.uniform(20.0, 40.0)) << "\n";
    // Corners on multiples of the step, ramps many steps long.
    const double h = shape.tstep;
    const double t1 = h * std::floor(0.1 * t / h), t2 = t1 + 40.0 * h, t3 = h * std::floor(0.6 * t / h);
    d << "Vpw pw 0 DC " << num(dice.uniform(1.0, 10.0)) << " AC 1 PWL(0 0 " << num(t1) << " 0 " << num(t2) << " "
      << num(dice.uniform(2.0, 10.0)) << " " << num(t3) << " 1 " << num(t3 + 40.0 * h) << " 3)\n";
    d << "Vpw2 pw2 0 DC " << num(dice.uniform(0.5, 2.0)) << " AC " << num(dice.uniform(0.1, 1.0)) << " 30 SIN("
      << num(dice.uniform(0.5, 2.0)) << " " << num(dice.uniform(0.1, 0.5)) << " " << num(3.0 / t) << ")\n";
    size_t r = 0;
    for (size_t i = 1; i <= nodes; ++i)
        d << "R" << ++r << " " << names[i] << " " << names[dice.below(i)] << " " << num(dice.uniform(1.0, 10.0))
          << "\n";
    for (size_t extra = nodes / 2; extra > 0; --extra) {
        const size_t a = dice.below(names.size()), b = (a + 1 + dice.below(names.size() - 1)) % names.size();
        d << "R" << ++r << " " << names[a] << " " << names[b] << " " << num(dice.uniform(1.0, 10.0)) << "\n";
    }
    for (size_t i = 1; i <= nodes; ++i)
        if (dice.chance(0.8))
            d << "C" << i << " " << names[i] << " 0 " << num(dice.uniform(shape.c_min, shape.c_max)) << "\n";
    const size_t instances = 1 + dice.below(3);
    for (size_t k = 1; k <= instances; ++k) {
        const size_t to = 1 + dice.below(nodes);
        const size_t from = dice.chance(0.7) ? 0 : 1 + (to % nodes);
        d << "N" << k << " " << names[from] << " " << names[to] << " " << kPluginModel
          << " K=" << num(dice.uniform(0.2, 2.0));
        const size_t input = dice.below(3);
        d << (input == 0 ? " q=V(pw)" : input == 1 ? " q=V(pw,pw2)" : " q=" + num(dice.uniform(0.5, 3.0))) << "\n";
    }
    if (dice.chance(0.5))
        d << "G1 amb " << names[1 + dice.below(nodes)] << " pw2 0 " << num(dice.uniform(0.1, 1.0)) << "\n";
    if (dice.chance(0.5))
        d << "I1 amb " << names[1 + dice.below(nodes)] << " DC " << num(dice.uniform(0.1, 1.0)) << "\n";
    d << ".options method=" << shape.method << "\n.op\n";
    if (shape.dc_sweep)
        d << ".dc Vpw 0 10 0.5\n";
    d << ".ac dec 5 0.1 100k\n";
    d << ".tran " << num(h) << " " << num(t) << " 0 " << num(h) << "\n.end\n";
    return d.str();
}

TEST_F(Crosscheck, RandomNetworksTrapezoidal)
{
    const NetworkShape shape{1e-3, 1e-2, 1e-5, 0.02, "trap", true};
    for (unsigned seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        check(write("random" + std::to_string(seed) + ".cir", random_network(seed, shape)));
    }
}

TEST_F(Crosscheck, RandomNetworkBackwardEuler)
{
    // First order: the step is kept far below the fastest time constant.
    const NetworkShape shape{1e-2, 1e-1, 1e-6, 0.01, "euler", false};
    check(write("euler.cir", random_network(11, shape)));
}

// ---- behavioural sources, read by both simulators -----------------------------
//
// Each simulator settles a nonlinear point to its own Newton tolerances, so
// op, dc and ac agree to 1e-6 here, transients to 2e-3 of the peak. With
// the default reltol ngspice's dc sweeps stop 1e-5 short of the solution
// (its operating points do not), so the decks tighten it for both.

class BehaviouralCrosscheck : public Crosscheck {
protected:
    void SetUp() override
    {
        Crosscheck::SetUp();
        tolerance_.relative = 1e-6;
        tolerance_.of_peak = 2e-3;
    }
};

TEST_F(BehaviouralCrosscheck, ElectroThermalMosfetExample)
{
    std::ifstream in(kExamples + "/electro_thermal_mosfet.cir");
    std::stringstream text;
    text << in.rdbuf();
    std::string deck = text.str();
    const size_t end = deck.rfind("\n.end");
    ASSERT_NE(end, std::string::npos);
    deck.insert(end + 1, ".options reltol=1e-6 vntol=1e-9\n");
    check_as_written(write("mosfet.cir", deck));
}

TEST_F(BehaviouralCrosscheck, DiodeWrittenAsACurrentExpression)
{
    check_as_written(write("diode.cir", "diode as a B source\n"
                                        ".param is=1e-14 vt=0.025852\n"
                                        "V1 in 0 DC 0.9 AC 1 SIN(0.5 0.4 1k)\n"
                                        "R1 in a 100\n"
                                        "B1 a 0 I={is*(exp(V(a)/vt)-1)}\n"
                                        "C1 a 0 1u\n"
                                        ".options reltol=1e-6 vntol=1e-9\n"
                                        ".op\n"
                                        ".dc V1 0 2 0.1\n"
                                        ".ac dec 5 10 1meg\n"
                                        ".tran 10u 3m\n"
                                        ".end\n"));
}

// A loss table against current heats an RC node. ngspice rounds a table's
// corners (over a tenth of a segment on each side, as seen); the DC points
// here fall in the middle of the segments, clear of that.
TEST_F(BehaviouralCrosscheck, TableLossCurve)
{
    check_as_written(write("table.cir", "loss table\n"
                                        "Vi i 0 DC 3.5 AC 1\n"
                                        "Ri i 0 1k\n"
                                        "Vamb amb 0 25\n"
                                        "G1 amb j TABLE {V(i)} = (0,0) (2,1.5) (4,6) (6,9) (8,20)\n"
                                        "Rth j amb 2\n"
                                        "Cth j 0 10m\n"
                                        "E1 lin 0 TABLE {V(i)*2} = (0, 1) (20, 5)\n"
                                        "Rl lin 0 1k\n"
                                        ".options reltol=1e-6 vntol=1e-9\n"
                                        ".print V(i) V(j) V(lin) I(Vi) I(Vamb) I(E1)\n"
                                        ".op\n"
                                        ".dc Vi -1 9 2\n"
                                        ".ac dec 3 1 1k\n"
                                        ".end\n"));
}

// E and G with VALUE, vol= and cur=, B with V= in quotes and bare, a
// conditional, branch currents read back, time, temper and a subcircuit
// with params:.
TEST_F(BehaviouralCrosscheck, ValueFormsInEveryAnalysis)
{
    check_as_written(write("value.cir", "value forms\n"
                                        ".param gain=3\n"
                                        ".subckt sq in out params: k=1\n"
                                        "Esq out 0 VALUE={k*V(in)*V(in)}\n"
                                        "Rsq out 0 1k\n"
                                        ".ends sq\n"
                                        "V1 a 0 DC 1.5 AC 1 PULSE(0 2 0.1m 0.1m 0.1m 0.5m 2m)\n"
                                        "R1 a b 1k\n"
                                        "R2 b 0 2k\n"
                                        "E1 c 0 VALUE={gain*V(a,b) + 0.1*V(b)**2}\n"
                                        "R3 c 0 1k\n"
                                        "G1 0 d VALUE={1m*V(c)/(1+V(b))}\n"
                                        "R4 d 0 1k\n"
                                        "E2 e 0 vol='V(a) > 1 ? 2*V(a) : -V(a)+3'\n"
                                        "R5 e 0 1k\n"
                                        "G2 0 f cur='1m*I(V1)*1k + 0.5m*sin(2*pi*1k*time)'\n"
                                        "R6 f 0 1k\n"
                                        "B1 g 0 V=V(b)*(temper - 26) + uramp(V(a)-1)\n"
                                        "R7 g 0 1k\n"
                                        "B2 0 h I='max(V(a), V(b))*1m + min(abs(V(c)), 1)*1m'\n"
                                        "R8 h 0 1k\n"
                                        "X1 b sqo sq k=2\n"
                                        ".options reltol=1e-6 vntol=1e-9\n"
                                        ".print V(a) V(b) V(c) V(d) V(e) V(f) V(g) V(h) V(sqo) I(V1) I(E1) I(B1)\n"
                                        ".op\n"
                                        ".dc V1 -1 2 0.25\n"
                                        ".ac dec 3 10 100k\n"
                                        ".tran 10u 4m\n"
                                        ".end\n"));
}

} // namespace
