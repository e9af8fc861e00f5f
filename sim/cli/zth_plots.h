// The pictures of `ams-host zth`, drawn by gnuplot.
#ifndef AMS_SIM_CLI_ZTH_PLOTS_H
#define AMS_SIM_CLI_ZTH_PLOTS_H

#include <string>
#include <vector>

#include "common/expected.h"
#include "thermal/pulse_chart.h"
#include "thermal/structure_function.h"
#include "thermal/thermal_network.h"

namespace ams {

// Zth(t) on log-log axes; `fitted` (may be empty) drawn as a line over the
// curve's points.
Status plot_curve(const std::string &path, const std::string &title, const thermal::Curve &curve,
                  const thermal::Curve &fitted);
// Cumulative C (log) against R above, K (log) against R below.
Status plot_structure(const std::string &path, const thermal::StructureFunction &sf);
// One curve per duty cycle against the pulse length, log-log.
Status plot_pulse_chart(const std::string &path, const thermal::PulseChart &chart);

} // namespace ams

#endif
