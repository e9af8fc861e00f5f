// The points of an AC sweep. A frequency's small-signal system is linear in
// the unknowns: assembled at x = 0, where the plug-ins' flows are their
// sources, one solve gives its solution, the one newton_ac converges to.
// The systems are assembled in order on the calling thread (plug-ins are
// called from it only) and factored and solved on worker threads.
#ifndef AMS_SIM_SOLVER_SMALL_SIGNAL_H
#define AMS_SIM_SOLVER_SMALL_SIGNAL_H

#include <complex>
#include <functional>
#include <string>
#include <vector>

#include "common/expected.h"
#include "engine/circuit.h"
#include "engine/run_state.h"

namespace ams {

// at(i) makes point i the current one and gives the context of its
// messages; done(i, x) takes point i's solution, in order of the points.
Status solve_small_signal_points(Circuit &c, RunState &run, const std::vector<double> &omegas,
                                 const std::function<std::string(size_t)> &at,
                                 const std::function<Status(size_t, const std::vector<std::complex<double>> &)> &done);

} // namespace ams

#endif
