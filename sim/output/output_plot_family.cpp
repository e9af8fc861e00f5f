// A study's sweep drawn as a family of curves: each signal at each point.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>

#include "output/gnuplot.h"
#include "output/gnuplot_runner.h"
#include "output/output_plot_family.h"

namespace ams {

namespace {

// Up to this many points, and curves in all, each point has a colour of its
// own and each curve is named by its step values (signals told apart by
// their dashes); beyond, the curves of one signal share a colour and one
// entry in the legend, which would otherwise cover the plot.
constexpr size_t kNamedPoints = 12;
constexpr size_t kNamedCurves = 24;

bool curves_named(const SteppedResults &sr)
{
    const size_t points = sr.points.size();
    return points <= kNamedPoints && points * sr.points.front().results.signals.size() <= kNamedCurves;
}
const char *const kPointColours[kNamedPoints] = {"#1f77b4", "#ff7f0e", "#2ca02c", "#d62728", "#9467bd", "#8c564b",
                                                 "#e377c2", "#7f7f7f", "#bcbd22", "#17becf", "#000000", "#aec7e8"};

// One point's curves, decimated when the run is long.
std::unique_ptr<PlotData> curves_of(const Results &r)
{
    const size_t curves = r.signals.size() * (r.is_complex ? 2 : 1);
    double first = 0.0, last = 0.0;
    if (!r.scale.empty()) {
        first = r.scale.front();
        last = r.scale.back();
    }
    auto d = std::make_unique<PlotData>(curves, first, last, r.is_complex, r.outer_name.empty());
    std::vector<double> ys;
    for (size_t p = 0; p < r.scale.size(); ++p) {
        const double outer = r.outer.empty() ? 0.0 : r.outer[p];
        if (r.is_complex) {
            gnuplot_curve_values(r.cplx[p], ys);
            d->add(r.scale[p], outer, ys.data());
        } else {
            d->add(r.scale[p], outer, r.real[p].data());
        }
    }
    return d;
}

// "r=1..3 run=1..200": what the steps cover, for a legend without labels.
std::string step_ranges(const SteppedResults &sr)
{
    std::string out;
    for (size_t k = 0; k < sr.step_names.size(); ++k) {
        double low = sr.points.front().values[k], high = low;
        for (const SteppedResults::Point &p : sr.points) {
            low = std::min(low, p.values[k]);
            high = std::max(high, p.values[k]);
        }
        low += 0.0; // no "-0" in a title
        high += 0.0;
        char range[64];
        std::snprintf(range, sizeof range, low == high ? "%.6g" : "%.6g..%.6g", low, high);
        out += (k ? " " : "") + sr.step_names[k] + "=" + range;
    }
    return out;
}

// One "plot" command: for each signal, a curve per point.
void plot_family(std::ostream &out, const SteppedResults &sr, const std::vector<std::unique_ptr<PlotData>> &data,
                 size_t first, size_t stride)
{
    const Results &r = sr.points.front().results;
    const size_t signals = r.signals.size();
    const bool named = curves_named(sr);
    out << "plot ";
    bool any = false;
    for (size_t s = 0; s < signals; ++s) {
        const size_t curve = first + s * stride;
        for (size_t k = 0; k < sr.points.size(); ++k) {
            if (any)
                out << ", \\\n     ";
            any = true;
            const std::string block = "$p" + std::to_string(k);
            if (data[k]->decimated())
                out << block << "c" << curve << " using 1:2";
            else
                out << block << " using 1:" << curve + 2;
            out << " with lines";
            const std::string &signal = r.signals[s].name;
            const std::string &label = sr.points[k].label;
            if (named) {
                out << " linecolor rgb '" << kPointColours[k] << "' dashtype " << s + 1 << " title "
                    << gnuplot_quoted(signals > 1 ? signal + " " + label : label);
            } else {
                out << " linecolor " << s + 1;
                if (k == 0)
                    out << " title " << gnuplot_quoted(signal + ", " + std::to_string(sr.points.size()) + " points");
                else
                    out << " notitle";
            }
        }
    }
    out << '\n';
}

} // namespace

Expected<std::string> family_plot_script(const SteppedResults &sr, const std::string &path)
{
    if (sr.points.empty())
        return Error{"nothing to plot for the study"};
    ResultShape shape = sr.points.front().results;
    // The scale's range over every point: a frequency axis is logarithmic
    // when all of it is positive.
    shape.scale_first = INFINITY;
    shape.scale_last = -INFINITY;
    for (const SteppedResults::Point &p : sr.points)
        for (double x : p.results.scale) {
            shape.scale_first = std::min(shape.scale_first, x);
            shape.scale_last = std::max(shape.scale_last, x);
        }
    Expected<std::string> terminal = gnuplot_terminal(shape, path);
    if (!terminal)
        return terminal;
    std::ostringstream out;
    out << *terminal;
    out << "set output " << gnuplot_quoted(path) << '\n';
    out << "set grid\nset key outside right top\n";
    const std::string kind = analysis_name(shape.analysis);
    std::string title = shape.title.empty() ? kind : shape.title + " (" + kind + ")";
    title += ", " + std::to_string(sr.points.size()) + (sr.points.size() == 1 ? " point" : " points");
    if (!curves_named(sr))
        title += ": " + step_ranges(sr);
    std::vector<std::unique_ptr<PlotData>> data;
    for (size_t k = 0; k < sr.points.size(); ++k) {
        data.push_back(curves_of(sr.points[k].results));
        gnuplot_data_blocks(out, sr.points[k].results, *data.back(), "p" + std::to_string(k));
    }
    gnuplot_panels(out, shape, title, [&](size_t first, size_t stride) { plot_family(out, sr, data, first, stride); });
    out << "set output\n";
    return out.str();
}

Status write_family_plot_file(const std::string &path, const SteppedResults &results)
{
    Expected<std::string> script = family_plot_script(results, path);
    if (!script)
        return script.error();
    return run_gnuplot(path, *script);
}

} // namespace ams
