// Drawing a plot: gnuplot found on PATH, fed its script through a pipe (no
// shell involved), its complaint kept for the message.
#ifndef AMS_SIM_OUTPUT_GNUPLOT_RUNNER_H
#define AMS_SIM_OUTPUT_GNUPLOT_RUNNER_H

#include <string>

#include "common/expected.h"

namespace ams {

// Runs gnuplot on `script`, which draws into `path`.
Status run_gnuplot(const std::string &path, const std::string &script);

// Whether gnuplot can be found on PATH, before any plot is due.
Status check_plotter();

} // namespace ams

#endif
