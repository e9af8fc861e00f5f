// Real factors the library just made, read from its numeric object into
// the layout the solves sweep (and our refactorisations write).
#ifndef AMS_SIM_LINEAR_KLU_REAL_LAYOUT_H
#define AMS_SIM_LINEAR_KLU_REAL_LAYOUT_H

#include <klu.h>

#include "common/expected.h"
#include "linear/triangular_factors.h"

namespace ams {

// The pattern, through the library's extraction, when new_pattern (a
// factorisation with pivots of its own); the values always.
Status lay_out_real(klu_symbolic &symbolic, klu_numeric &numeric, klu_common &common, bool new_pattern,
                    TriangularFactors &factors);

} // namespace ams

#endif
