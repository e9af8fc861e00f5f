// Checks of a model against itself at one point: its AC evaluation against
// its real one, its quantities against the pin values and flows the
// interface file binds them to, and its end-of-computation callback.
#ifndef AMS_SIM_CHECK_CONSISTENCY_CHECK_H
#define AMS_SIM_CHECK_CONSISTENCY_CHECK_H

#include <complex>
#include <vector>

#include "check/findings.h"
#include "check/model_probe.h"

namespace ams {

// The AC pin and input values the checks use, one per unknown.
std::vector<std::complex<double>> ac_values(const CheckBench &bench);

// Across quantities against their pins' difference, through quantities
// against the flows at their pins; `x` is the point's solution in that mode.
template <class T>
void check_quantities(const CheckBench &bench, const std::vector<T> &x, const Sample<T> &sample,
                      const std::string &where, Findings &findings);

// At the same bias, the AC terms equal the real ones and the AC flows equal
// the terms applied to the AC values of their columns.
void check_ac_against_real(const CheckBench &bench, const std::vector<std::complex<double>> &xc, const RealSample &real,
                           const AcSample &ac, const std::string &where, Findings &findings);

// The callback leaves the quantities the evaluation left, and in the
// pins' flow fields (what a run prints) the flows it handed over;
// `recomputed` is what ModelProbe::end_computed gave.
template <class T>
void check_recomputed(const CheckBench &bench, const Sample<T> &evaluated, const Recomputed<T> &recomputed,
                      const std::string &where, Findings &findings);

bool has_end_computed(const CheckBench &bench);

} // namespace ams

#endif
