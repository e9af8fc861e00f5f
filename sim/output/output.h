// Writers for analysis results: aligned tables on a stream, CSV, the ASCII
// raw waveform format, and plots drawn by gnuplot.
#ifndef AMS_SIM_OUTPUT_H
#define AMS_SIM_OUTPUT_H

#include <ostream>
#include <string>
#include <vector>

#include "common/expected.h"
#include "analyses/results.h"

namespace ams {

// What one analysis writes: files (empty: none) and whether its table goes
// to standard output.
struct AnalysisOutputs {
    std::string csv, raw, plot;
    bool table = false;
};

// Column names of the signals, as the tabular writers head them: a complex
// signal takes two, "re(NAME)" and "im(NAME)".
inline std::vector<std::string> value_columns(const Results &r)
{
    std::vector<std::string> names;
    for (const Signal &s : r.signals) {
        if (r.is_complex) {
            names.push_back("re(" + s.name + ")");
            names.push_back("im(" + s.name + ")");
        } else {
            names.push_back(s.name);
        }
    }
    return names;
}

// The columns before the signals in a sweep's table: the scale (named
// "point" when it has no name) and, for a nested .dc, the outer source.
inline std::vector<std::string> scale_columns(const Results &r)
{
    std::vector<std::string> names{r.scale_name.empty() ? std::string("point") : r.scale_name};
    if (!r.outer_name.empty())
        names.push_back(r.outer_name);
    return names;
}

// Operating point: one row per signal, name, value and unit aligned.
void write_op_table(std::ostream &out, const Results &results);
// Sweep: the scale (and a nested .dc's outer source) then one column per
// signal (complex: re and im columns). Tables never show a negative zero.
void write_sweep_table(std::ostream &out, const Results &results);

// One header row, then one row per point; values at full binary64 precision.
// Complex signals take two columns, "re(NAME)" and "im(NAME)". An operating
// point has no scale column; a nested .dc has the outer source's after it.
void write_csv(std::ostream &out, const Results &results);
Status write_csv_file(const std::string &path, const Results &results);
// The same in parts, for results that come point by point: the header, led
// by the names of a study's steps, and one point's rows, led by its values.
void write_csv_header(std::ostream &out, const Results &results, const std::vector<std::string> &lead_names = {});
void write_csv_rows(std::ostream &out, const Results &results, const std::vector<double> &lead = {});

// ASCII raw file with one plot; `date` fills the "Date:" line, `plot_note`
// (a study point's step values) follows the plot's name in parentheses.
void write_raw(std::ostream &out, const Results &results, const std::string &date,
               const std::string &plot_note = "");
Status write_raw_file(const std::string &path, const Results &results);
// The "Date:" of raw files: now, or the time in SOURCE_DATE_EPOCH (UTC) when
// it is set, for output that is the same from run to run.
std::string raw_date();

// One analysis across the points of a study: the names of the steps, and
// for each point its step values, its label and its results.
struct SteppedResults {
    std::vector<std::string> step_names;
    struct Point {
        std::vector<double> values;
        std::string label; // "r=1000 run=3"
        Results results;
    };
    std::vector<Point> points;
};

// A study's operating points: one row per point, its step values then the
// signals. Its sweeps: each point's rows led by its step values, a blank
// line between points.
void write_stepped_op_table(std::ostream &out, const SteppedResults &results);
void write_stepped_sweep_table(std::ostream &out, const SteppedResults &results);

// Whether a file can be written at `path`, found without writing it: an
// existing file must be a writable regular file, a new one needs a
// writable folder. Lets a run fail before, not after, a long simulation.
Status check_writable(const std::string &path);

// gnuplot script drawing a sweep into `path`, whose extension (.png or .svg)
// picks the terminal; AC is drawn as magnitude in dB and phase in degrees
// against log frequency.
Expected<std::string> plot_script(const Results &results, const std::string &path);
// Runs gnuplot on that script, fed through a pipe (no shell involved).
Status write_plot_file(const std::string &path, const Results &results);
// Whether gnuplot can be found on PATH, before any plot is due.
Status check_plotter();
// The family of curves of a study's sweep: each signal at each point, the
// legend giving the points' step values.
Expected<std::string> family_plot_script(const SteppedResults &results, const std::string &path);
Status write_family_plot_file(const std::string &path, const SteppedResults &results);

} // namespace ams

#endif
