// The pattern of complex factors the library just made, read from its
// numeric object for the lanes' refactorisations and solves.
#ifndef AMS_SIM_LINEAR_KLU_COMPLEX_LAYOUT_H
#define AMS_SIM_LINEAR_KLU_COMPLEX_LAYOUT_H

#include <klu.h>

#include "linear/complex_lane_factors.h"

namespace ams {

// ap, ai: the matrix the library factored. False where the factors are not
// the kind the lanes follow (rows not scaled by their largest entry); the
// library's own routines must serve them then. The pattern keeps no
// pointer into `numeric`.
bool read_complex_pattern(const klu_symbolic &symbolic, const klu_numeric &numeric, const klu_common &common,
                          const int *ap, const int *ai, ComplexFactorPattern &p);

} // namespace ams

#endif
