// Foster network <-> Cauer ladder with the same impedance Z(s). Both
// directions work in MPFR at a precision that doubles until two successive
// precisions give the same binary64 results, since the continued fraction
// of ten terms spread over eight decades loses far more than binary64 has.
#ifndef AMS_SIM_THERMAL_LADDER_CONVERSION_H
#define AMS_SIM_THERMAL_LADDER_CONVERSION_H

#include "common/expected.h"
#include "thermal/thermal_network.h"

namespace ams::thermal {

// Every R and tau positive and finite; terms with the same tau are one term.
Expected<Cauer> foster_to_cauer(const Foster &foster);
// Every R and C positive and finite. Terms come ordered by tau, shortest first.
Expected<Foster> cauer_to_foster(const Cauer &cauer);

} // namespace ams::thermal

#endif
