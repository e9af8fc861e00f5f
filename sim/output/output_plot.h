// A sweep drawn by gnuplot.
#ifndef AMS_SIM_OUTPUT_OUTPUT_PLOT_H
#define AMS_SIM_OUTPUT_OUTPUT_PLOT_H

#include <memory>
#include <string>

#include "common/expected.h"
#include "results/results.h"

namespace ams {

// gnuplot script drawing a sweep into `path`, whose extension (.png or .svg)
// picks the terminal; AC is drawn as magnitude in dB and phase in degrees
// against log frequency. A long run is drawn from the lowest and highest
// point of each signal in each pixel column (plus the first and last), so
// the picture keeps every peak while gnuplot reads a few thousand points.
Expected<std::string> plot_script(const Results &results, const std::string &path);
// Runs gnuplot on that script, fed through a pipe (no shell involved).
Status write_plot_file(const std::string &path, const Results &results);
// A plot drawn when the analysis ends.
Expected<std::unique_ptr<ResultSink>> open_plot_file(const std::string &path);

} // namespace ams

#endif
