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

// ASCII raw file with one plot; `date` fills the "Date:" line.
void write_raw(std::ostream &out, const Results &results, const std::string &date);
Status write_raw_file(const std::string &path, const Results &results);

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

} // namespace ams

#endif
