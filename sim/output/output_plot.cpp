/*
 * Builds a gnuplot script from a sweep's points and runs it. PlotWriter gathers the points in a
 * PlotData between begin and end; plot_script then writes the terminal, the output name, the data
 * blocks and last the panels, whose plot commands refer to the blocks by name. A complex signal
 * takes two neighbouring curves, magnitude at the even index and phase at the odd one, and the
 * functions that compute, count and draw curves all rely on that layout.
 */
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>

#include "output/output_plot.h"
#include "output/gnuplot.h"
#include "output/gnuplot_runner.h"
#include "common/names.h"
#include "common/number_text.h"
#include "output/plot_data.h"

namespace ams {

namespace {

constexpr double kPi = 3.14159265358979323846;

} // namespace

// Inside gnuplot's single quotes only the quote itself is special and is written twice, so it's
// becomes 'it''s'. Line breaks turn into blanks because a raw one would end the command in the
// middle of the string.
std::string gnuplot_quoted(const std::string &s)
{
    std::string q = "'";
    for (char c : s) {
        if (c == '\'')
            q += "''";
        else if (c == '\n' || c == '\r')
            q += ' ';
        else
            q += c;
    }
    return q + "'";
}

std::string gnuplot_number(double v)
{
    if (!std::isfinite(v))
        return "NaN"; // gnuplot leaves a gap
    return full_precision(v);
}

namespace {

// One line per signal: from one data block, column 1 the scale and one
// column per curve; or, decimated, each curve from its own block
// $c<curve>, as decimated curves keep points at different times. The
// signal's curve is first + s * stride.
void plot_signals(std::ostream &out, const ResultShape &r, bool own_blocks, size_t first, size_t stride)
{
    out << "plot ";
    for (size_t s = 0; s < r.signals.size(); ++s) {
        if (s)
            out << ", \\\n     ";
        // For the phase panel first is 1 and stride 2, so the signal at index 2 is curve 5: "$c5
        // using 1:2" from its own block, or "$data using 1:7" from the shared one. The 2 added
        // there skips the scale in column 1, as gnuplot counts columns from 1.
        const size_t curve = first + s * stride;
        if (own_blocks)
            out << "$c" << curve << " using 1:2";
        else
            out << "$data using 1:" << curve + 2;
        out << " with lines title " << gnuplot_quoted(r.signals[s].name);
    }
    out << '\n';
}

} // namespace

// The block names must agree with those in the plot commands. An empty name gives $data, or $c0,
// $c1 and so on when decimated; the name "p3" gives $p3, or $p3c0 and so on. The blocks have to
// come before the plot command that reads them.
void gnuplot_data_blocks(std::ostream &out, const ResultShape &r, const PlotData &d, const std::string &name)
{
    if (!d.decimated()) {
        out << "$" << (name.empty() ? "data" : name) << " << EOD\n";
        for (size_t p = 0; p < d.points(); ++p) {
            // A nested .dc draws one curve per outer value: a blank line lifts the pen.
            if (!r.outer_name.empty() && p > 0 && d.outer(p) != d.outer(p - 1))
                out << '\n';
            out << gnuplot_number(d.x(p));
            for (size_t c = 0; c < d.curves(); ++c)
                out << ' ' << gnuplot_number(d.y(p, c));
            out << '\n';
        }
        out << "EOD\n";
        return;
    }
    for (size_t c = 0; c < d.curves(); ++c) {
        out << "$" << name << "c" << c << " << EOD\n";
        for (const auto &[x, y] : d.curve(c))
            out << gnuplot_number(x) << ' ' << gnuplot_number(y) << '\n';
        out << "EOD\n";
    }
}

// Fails on an extension other than .svg or .png and on a result without signals. The noenhanced
// option keeps characters such as the underscore in signal names from being read as markup.
Expected<std::string> gnuplot_terminal(const ResultShape &r, const std::string &path)
{
    std::ostringstream out;
    if (ends_with_name(path, ".svg")) {
        out << "set terminal svg noenhanced size 1000,700 dynamic\n";
    } else if (ends_with_name(path, ".png")) {
        // pngcairo draws better but is absent from some builds.
        out << "if (strstrt(GPVAL_TERMINALS, 'pngcairo') > 0) {\n"
               "  set terminal pngcairo noenhanced size 1000,700\n"
               "} else {\n"
               "  set terminal png noenhanced size 1000,700\n"
               "}\n";
    } else {
        return Error{"plot file '" + path + "' must end in .png or .svg"};
    }
    if (r.signals.empty())
        return Error{std::string("nothing to plot for the ") + analysis_name(r.analysis) + " analysis"};
    return out.str();
}

// Writes the axis settings and calls `draw` where a plot command belongs, passing the first curve
// and the step from one signal to the next. Complex results give two calls, (0, 2) for magnitudes
// and (1, 2) for phases; real ones give a single (0, 1).
void gnuplot_panels(std::ostream &out, const ResultShape &r, const std::string &title,
                    const std::function<void(size_t first, size_t stride)> &draw)
{
    if (r.is_complex) {
        // A logarithmic axis cannot show zero or negative values, so both ends of the scale must
        // be positive; otherwise the axis stays linear.
        if (r.scale_first > 0.0 && r.scale_last > 0.0)
            out << "set logscale x\n";
        out << "set multiplot layout 2,1 title " << gnuplot_quoted(title) << '\n';
        out << "set ylabel 'magnitude (dB)'\n";
        draw(0, 2);
        out << "set xlabel 'frequency (Hz)'\nset ylabel 'phase (degrees)'\n";
        draw(1, 2);
        out << "unset multiplot\n";
        return;
    }
    out << "set title " << gnuplot_quoted(title) << '\n';
    std::string xlabel = r.analysis == Analysis::Kind::Tran ? std::string("time (s)") : r.scale_name;
    if (!r.outer_name.empty())
        xlabel += " (a curve for each value of " + r.outer_name + ")";
    out << "set xlabel " << gnuplot_quoted(xlabel) << '\n';
    out << "set ylabel " << gnuplot_quoted(value_axis_label(r.signals)) << '\n';
    draw(0, 1);
}

// "temperature (K), heat flow (W)": what the signals' values are, by unit.
std::string value_axis_label(const std::vector<Signal> &signals)
{
    static const std::pair<const char *, const char *> kinds[] = {
        {"V", "voltage (V)"}, {"A", "current (A)"}, {"K", "temperature (K)"}, {"W", "heat flow (W)"}};
    std::string label;
    // Each unit is named once, in order of first appearance: signals in V, A and V give "voltage
    // (V), current (A)". A unit not in the list is called "value".
    std::vector<std::string> seen;
    for (const Signal &s : signals) {
        if (std::find(seen.begin(), seen.end(), s.unit) != seen.end())
            continue;
        seen.push_back(s.unit);
        std::string name = "value";
        for (const auto &[unit, words] : kinds)
            if (s.unit == unit)
                name = words;
        label += (label.empty() ? "" : ", ") + name;
    }
    return label;
}

// Fills `ys` with decibels and degrees in turn, resizing it so that a caller can reuse one vector
// for every point. A value of 0.1i gives -20 and 90.
void gnuplot_curve_values(const std::vector<std::complex<double>> &values, std::vector<double> &ys)
{
    ys.resize(2 * values.size());
    for (size_t s = 0; s < values.size(); ++s) {
        const double mag = std::abs(values[s]);
        // Zero has no logarithm; the NAN passes through gnuplot_number and shows as a gap in the
        // curve.
        ys[2 * s] = mag > 0.0 ? 20.0 * std::log10(mag) : NAN;
        ys[2 * s + 1] = std::atan2(values[s].imag(), values[s].real()) * 180.0 / kPi;
    }
}

namespace {

// The picture of a sweep from its points.
Expected<std::string> plot_script(const ResultShape &r, const PlotData &d, const std::string &path)
{
    Expected<std::string> header = gnuplot_terminal(r, path);
    if (!header)
        return header;
    // The header check covers missing signals; this one covers a sweep that has signals but no
    // points.
    if (!d.decimated() && d.points() == 0)
        return Error{std::string("nothing to plot for the ") + analysis_name(r.analysis) + " analysis"};
    std::ostringstream out;
    out << *header;
    out << "set output " << gnuplot_quoted(path) << '\n';
    out << "set grid\nset key outside right top\n";
    const std::string kind = analysis_name(r.analysis);
    const std::string title = r.title.empty() ? kind : r.title + " (" + kind + ")";
    gnuplot_data_blocks(out, r, d, "");
    gnuplot_panels(out, r, title,
                   [&](size_t first, size_t stride) { plot_signals(out, r, d.decimated(), first, stride); });
    // Without a name this closes the picture file, so gnuplot finishes writing it.
    out << "set output\n";
    return out.str();
}

// Collects the points as they come and draws them at the end.
class PlotWriter : public ResultSink {
public:
    explicit PlotWriter(std::string path) : path_(std::move(path)) {}

    Status begin(const ResultShape &shape) override
    {
        // The header text is dropped here and built again at the end. Asking for it now reports a
        // bad extension or an empty signal list before any points are collected.
        if (Expected<std::string> header = gnuplot_terminal(shape, path_); !header)
            return header.error();
        shape_ = shape;
        // Must match what gnuplot_curve_values produces: three complex signals make six curves.
        const size_t curves = shape.signals.size() * (shape.is_complex ? 2 : 1);
        ys_.assign(curves, 0.0);
        data_ = std::make_unique<PlotData>(curves, shape.scale_first, shape.scale_last, shape.is_complex,
                                           shape.outer_name.empty());
        return ok_status();
    }
    Status add(double scale, double outer, const std::vector<double> &values) override
    {
        data_->add(scale, outer, values.data());
        return ok_status();
    }
    Status add(double scale, double outer, const std::vector<std::complex<double>> &values) override
    {
        // ys_ is scratch space, overwritten at each complex point; real values go to the plot data
        // directly.
        gnuplot_curve_values(values, ys_);
        data_->add(scale, outer, ys_.data());
        return ok_status();
    }
    Status end() override
    {
        Expected<std::string> script = plot_script(shape_, *data_, path_);
        if (!script)
            return script.error();
        return run_gnuplot(path_, *script);
    }
    // The script alone, for a table already in memory.
    Expected<std::string> script() const { return plot_script(shape_, *data_, path_); }

private:
    std::string path_;
    ResultShape shape_;
    std::unique_ptr<PlotData> data_;
    std::vector<double> ys_;
};

} // namespace

Expected<std::string> plot_script(const Results &results, const std::string &path)
{
    // Replayed into a writer that draws nothing, for its script.
    class ScriptOnly : public PlotWriter {
    public:
        using PlotWriter::PlotWriter;
        Status end() override { return ok_status(); }
    } writer(path);
    if (Status s = replay(results, writer); !s)
        return s.error();
    // script() reads data_, which stays null until begin has succeeded, so a failed replay has to
    // return before this.
    return writer.script();
}

// The path is not examined here; a wrong extension surfaces as an error from begin.
Expected<std::unique_ptr<ResultSink>> open_plot_file(const std::string &path)
{
    return std::unique_ptr<ResultSink>(std::make_unique<PlotWriter>(path));
}

Status write_plot_file(const std::string &path, const Results &results)
{
    PlotWriter writer(path);
    return replay(results, writer);
}

} // namespace ams
