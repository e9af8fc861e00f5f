// A study's sweep drawn as a family of curves: each signal at each point.
#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>

#include "output/gnuplot.h"
#include "output/output.h"

namespace ams {

namespace {

// Up to this many points each point has a colour of its own and each curve
// is named by its step values (signals told apart by their dashes); beyond,
// the curves of one signal share a colour and one entry in the legend.
constexpr size_t kNamedPoints = 12;
const char *const kPointColours[kNamedPoints] = {"#1f77b4", "#ff7f0e", "#2ca02c", "#d62728",
                                                 "#9467bd", "#8c564b", "#e377c2", "#7f7f7f",
                                                 "#bcbd22", "#17becf", "#000000", "#aec7e8"};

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

// One "plot" command: for each signal, a curve per point (data block index).
void plot_family(std::ostream &out, const SteppedResults &sr, size_t first_column, size_t stride)
{
    const Results &first = sr.points.front().results;
    const size_t signals = first.signals.size();
    const bool named = sr.points.size() <= kNamedPoints;
    out << "plot ";
    bool any = false;
    for (size_t s = 0; s < signals; ++s) {
        for (size_t k = 0; k < sr.points.size(); ++k) {
            if (any)
                out << ", \\\n     ";
            any = true;
            out << "$data index " << k << " using 1:" << first_column + s * stride << " with lines";
            const std::string &signal = first.signals[s].name;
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
    Expected<std::string> terminal = gnuplot_terminal(path);
    if (!terminal)
        return terminal;
    if (sr.points.empty() || sr.points.front().results.signals.empty())
        return Error{"nothing to plot for the study"};
    const Results &first = sr.points.front().results;
    std::ostringstream out;
    out << *terminal;
    out << "set grid\nset key outside right top\n";
    std::string title = first.title.empty() ? first.analysis : first.title + " (" + first.analysis + ")";
    title += ", " + std::to_string(sr.points.size()) + (sr.points.size() == 1 ? " point" : " points");
    if (sr.points.size() > kNamedPoints)
        title += ": " + step_ranges(sr);
    // One data block per point; two blank lines start the next.
    out << "$data << EOD\n";
    for (size_t k = 0; k < sr.points.size(); ++k) {
        if (k)
            out << "\n\n";
        gnuplot_rows(out, sr.points[k].results);
    }
    out << "EOD\n";
    bool positive = true;
    for (const SteppedResults::Point &p : sr.points)
        for (double f : p.results.scale)
            positive = positive && f > 0.0;
    gnuplot_panels(out, first, title, positive,
                   [&](size_t first_column, size_t stride) { plot_family(out, sr, first_column, stride); });
    out << "set output\n";
    return out.str();
}

Status write_family_plot_file(const std::string &path, const SteppedResults &results)
{
    Expected<std::string> script = family_plot_script(results, path);
    if (!script)
        return script.error();
    return run_gnuplot(*script, path);
}

} // namespace ams
