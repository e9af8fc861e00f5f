// The pieces every gnuplot script of the writers shares.
#ifndef AMS_SIM_OUTPUT_GNUPLOT_H
#define AMS_SIM_OUTPUT_GNUPLOT_H

#include <complex>
#include <functional>
#include <ostream>
#include <string>

#include "analyses/results.h"
#include "common/expected.h"

namespace ams {

// gnuplot's single-quoted string; '' is its one escape, for a quote.
std::string gnuplot_quoted(const std::string &s);
// A number in a data block; NaN (a gap in the curve) for one not finite.
std::string gnuplot_number(double v);
// An AC value as gnuplot draws it: magnitude in dB and phase in degrees.
std::string gnuplot_db_and_degrees(std::complex<double> z);
// The data rows of a sweep: the scale, then each signal (AC: dB and
// degrees); a nested .dc's curves apart.
void gnuplot_rows(std::ostream &out, const Results &r);
// The panels of a plot of results like `r`, under `title`: for AC,
// magnitude over phase (log frequency when every frequency is positive),
// else one panel against the scale; `plot` writes each panel's plot command.
void gnuplot_panels(std::ostream &out, const Results &r, const std::string &title, bool log_frequency,
                    const std::function<void(size_t first_column, size_t stride)> &plot);
// "set terminal" and "set output" for a .png or .svg file.
Expected<std::string> gnuplot_terminal(const std::string &path);
// Runs gnuplot on the script, fed through a pipe (no shell involved), and
// checks that it wrote `path`.
Status run_gnuplot(const std::string &script, const std::string &path);

} // namespace ams

#endif
