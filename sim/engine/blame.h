// Naming the element behind an MNA system the solver cannot take, from a
// log of who contributed what: the element whose contribution is not
// finite, or the one whose entry dwarfs the rest of the matrix.
#ifndef AMS_SIM_ENGINE_BLAME_H
#define AMS_SIM_ENGINE_BLAME_H

#include <optional>
#include <string>
#include <vector>

#include "common/expected.h"
#include "engine/circuit.h"
#include "engine/evaluate.h"

namespace ams {

// A non-finite matrix entry at `slot` (in_matrix) or right-hand side at row
// `slot`: the error located at the element that made it, if one did.
std::optional<Error> blame_non_finite(const Circuit &c, const std::string &point, const StampLog &log, bool in_matrix,
                                      int slot, const std::string &what);

// The solver's `complaint` (e.g. "singular matrix at node t") located at the
// element whose entry is out of scale with the others by more than the
// precision of binary64, if there is such an entry. magnitudes: of the
// assembled matrix values.
std::optional<Error> blame_out_of_scale(const Circuit &c, const std::string &point, const StampLog &log,
                                        const std::vector<double> &magnitudes, const std::string &complaint);

// For a solver failure in a circuit with plug-ins: "; if a model's
// Jacobian is wrong, `ams-host check-model NAME` shows it", naming each
// model once; empty without plug-ins.
std::string check_model_hint(const Circuit &c);

} // namespace ams

#endif
