// Newton iteration to a converged point, with SPICE's convergence test on
// every unknown.
#ifndef AMS_SIM_SOLVER_NEWTON_H
#define AMS_SIM_SOLVER_NEWTON_H

#include <complex>
#include <functional>
#include <string>
#include <vector>

#include "engine/circuit.h"
#include "engine/evaluate.h"
#include "common/expected.h"
#include "netlist/netlist.h"

namespace ams {

struct NewtonLimits {
    double reltol, abstol, vntol;
    int max_iterations;
};

NewtonLimits newton_limits(const Options &o, int max_iterations);

// What leads the solver's messages (e.g. "deck.cir:9:1: time=0.001"), made
// only when one is written.
using MessageLead = std::function<std::string()>;

// x: the starting estimate in, the converged solution out. A plug-in's
// misuse of a service comes back as the fault it raised. `no_convergence`,
// when given, tells a failure to converge (worth a smaller step) from the rest.
Status newton_real(Circuit &c, RunState &run, const RealPoint &point, const NewtonLimits &limits,
                   const MessageLead &context, std::vector<double> &x, bool *no_convergence = nullptr);
Status newton_ac(Circuit &c, RunState &run, double omega, const NewtonLimits &limits, const std::string &context,
                 std::vector<std::complex<double>> &x);

// With these limits the starting estimate of newton_real counts only at the
// unknowns the estimate-dependent elements read (RunState::dependence.reads):
// the first solve's system depends on nothing else, and its distance from
// the estimate is not needed.
bool estimate_counts_only_where_read(const NewtonLimits &limits);

} // namespace ams

#endif
