// The pieces of the writers' gnuplot scripts that a plot of one analysis
// and a study's family of curves share.
#ifndef AMS_SIM_OUTPUT_GNUPLOT_H
#define AMS_SIM_OUTPUT_GNUPLOT_H

#include <complex>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "results/results.h"
#include "common/expected.h"
#include "output/plot_data.h"

namespace ams {

// gnuplot's single-quoted string; '' is its one escape, for a quote.
std::string gnuplot_quoted(const std::string &s);
// A number in a data block; NaN (a gap in the curve) for one not finite.
std::string gnuplot_number(double v);
// "set terminal" for a .png or .svg file (not yet "set output").
Expected<std::string> gnuplot_terminal(const ResultShape &r, const std::string &path);
// The curves' data: one block $NAME (empty name: $data) with the scale and a
// column per curve, or, decimated, a block $NAMEc<curve> per curve.
void gnuplot_data_blocks(std::ostream &out, const ResultShape &r, const PlotData &d, const std::string &name);
// The panels of a plot of results like `r`, under `title`: for AC,
// magnitude over phase, else one panel against the scale; `draw` writes
// each panel's plot command for its curves first, first + stride, ...
void gnuplot_panels(std::ostream &out, const ResultShape &r, const std::string &title,
                    const std::function<void(size_t first, size_t stride)> &draw);
// The value axis's label from the signals' units: "temperature (K), heat
// flow (W)".
std::string value_axis_label(const std::vector<Signal> &signals);
// AC values as gnuplot draws them: dB and degrees, two curves per signal.
void gnuplot_curve_values(const std::vector<std::complex<double>> &values, std::vector<double> &ys);

} // namespace ams

#endif
