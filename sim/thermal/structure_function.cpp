/*
 * Reduces each input to a Cauer ladder and sums it from the first stage on: a curve goes through
 * its time-constant spectrum to Foster terms, and those through foster_to_cauer. An error at
 * either step is passed on.
 */
#include "thermal/structure_function.h"

#include <cmath>

#include "thermal/ladder_conversion.h"
#include "thermal/time_constant_spectrum.h"

namespace ams::thermal {

StructureFunction structure_function(const Cauer &ladder)
{
    StructureFunction sf;
    double r = 0.0, c = 0.0;
    for (const CauerStage &s : ladder) {
        r += s.r;
        c += s.c;
        // The third value is the slope of the cumulative curve over this stage.
        sf.push_back({r, c, s.c / s.r});
    }
    return sf;
}

Expected<StructureFunction> structure_function(const Foster &network)
{
    Expected<Cauer> ladder = foster_to_cauer(network);
    if (!ladder)
        return ladder.error();
    return structure_function(*ladder);
}

Expected<StructureFunction> structure_function(const Curve &curve)
{
    Expected<Foster> spectrum = time_constant_spectrum(curve);
    if (!spectrum)
        return spectrum.error();
    const double total = total_r(*spectrum);
    // A run of neighbouring grid points is one peak that fell between them:
    // one term at the R-weighted mean of ln tau.
    Foster terms;
    double run_r = 0.0, run_log = 0.0;
    // One step past the end, so that a run reaching the last grid point is closed too.
    for (size_t j = 0; j <= spectrum->size(); ++j) {
        if (j < spectrum->size() && (*spectrum)[j].r > 1e-9 * total) {
            run_r += (*spectrum)[j].r;
            run_log += (*spectrum)[j].r * std::log((*spectrum)[j].tau);
        } else if (run_r > 0.0) {
            // R 1 at tau 1 and R 3 at tau 100 become R 4 at 100^0.75, about 31.6.
            terms.push_back({run_r, std::exp(run_log / run_r)});
            run_r = run_log = 0.0;
        }
    }
    if (terms.empty())
        return Error{"the curve's time-constant spectrum is empty (is Zth rising?)"};
    return structure_function(terms);
}

double cumulative_c_at(const StructureFunction &sf, double r)
{
    // Relies on r_sum rising along the points; an r past the last one gets the total C.
    for (const StructurePoint &p : sf)
        if (p.r_sum >= r)
            return p.c_sum;
    return sf.empty() ? 0.0 : sf.back().c_sum;
}

} // namespace ams::thermal
