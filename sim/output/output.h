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

// Operating point: one row per signal, name, value and unit aligned.
void write_op_table(std::ostream &out, const Results &results);
// Sweep: the scale then one column per signal (complex: re and im columns).
void write_sweep_table(std::ostream &out, const Results &results);

// One header row, then one row per point; values at full binary64 precision.
// Complex signals take two columns, "re(NAME)" and "im(NAME)". An operating
// point has no scale column.
void write_csv(std::ostream &out, const Results &results);
Status write_csv_file(const std::string &path, const Results &results);

// ASCII raw file with one plot; `date` fills the "Date:" line.
void write_raw(std::ostream &out, const Results &results, const std::string &date);
Status write_raw_file(const std::string &path, const Results &results);

// gnuplot script drawing a sweep into `path`, whose extension (.png or .svg)
// picks the terminal; AC is drawn as magnitude in dB and phase in degrees
// against log frequency.
Expected<std::string> plot_script(const Results &results, const std::string &path);
// Runs gnuplot on that script, fed through a pipe (no shell involved).
Status write_plot_file(const std::string &path, const Results &results);

} // namespace ams

#endif
