// A study's sweeps drawn by gnuplot as a family of curves.
#ifndef AMS_SIM_OUTPUT_OUTPUT_PLOT_FAMILY_H
#define AMS_SIM_OUTPUT_OUTPUT_PLOT_FAMILY_H

#include <string>

#include "common/expected.h"
#include "output/stepped_results.h"

namespace ams {

// The family of curves of a study's sweep: each signal at each point, the
// legend giving the points' step values; long runs decimated point by point.
Expected<std::string> family_plot_script(const SteppedResults &results, const std::string &path);
Status write_family_plot_file(const std::string &path, const SteppedResults &results);

} // namespace ams

#endif
