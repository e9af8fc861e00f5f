// The built-in elements' share of the MNA system, which does not depend on
// the estimate: their real matrix for a kind of point and step (kept in the
// run state while the key holds), their right-hand side at a point, and the
// small-signal system G + j omega B. Assembly adds the plug-ins and
// behavioural sources to it.
#ifndef AMS_SIM_ENGINE_BUILT_IN_SYSTEM_H
#define AMS_SIM_ENGINE_BUILT_IN_SYSTEM_H

#include <complex>
#include <vector>

#include "engine/circuit.h"
#include "engine/evaluate.h"
#include "engine/run_state.h"
#include "engine/stamper.h"

namespace ams {

// Every built-in stamp, element by element, as a logged assembly wants them.
void stamp_built_in_matrix(const Circuit &c, const RealPoint &point, Stamper<double> &s);
void stamp_built_in_rhs(const Circuit &c, const RealPoint &point, Stamper<double> &s);
void stamp_built_in_ac(const Circuit &c, std::complex<double> omega, Stamper<std::complex<double>> &s);

// The real matrix at `point`, made again only when its key changed (or
// without shortcuts).
const std::vector<double> &built_in_matrix(const Circuit &c, RunState &run, const RealPoint &point);
// G, B and the phasors, made once per run state; the AC assembly records
// in them which entries the other stamps give.
BuiltInAc &built_in_ac(const Circuit &c, RunState &run);

} // namespace ams

#endif
