/*
 * Evaluates Foster networks in closed form, at one time or over a list of times, and builds
 * logarithmic grids.
 */
#include "thermal/thermal_network.h"

#include <algorithm>
#include <cmath>

namespace ams::thermal {

double step_response(const Foster &f, double t)
{
    // expm1 keeps the digits that 1 - exp would lose when t is far below tau.
    double z = 0.0;
    for (const FosterTerm &term : f)
        z += term.r * -std::expm1(-t / term.tau);
    return z;
}

Curve step_response(const Foster &f, const std::vector<double> &times)
{
    Curve c;
    c.t = times;
    for (double t : times)
        c.zth.push_back(step_response(f, t));
    return c;
}

std::vector<double> log_grid(double t0, double t1, int per_decade)
{
    const double decades = std::log10(t1 / t0);
    // The 1e-9 stops rounding from adding a step to a whole number of them. From 1 to 50 at 20 per
    // decade the product is 33.98, so 34 steps and 35 points.
    const int n = std::max(1, static_cast<int>(std::ceil(decades * per_decade - 1e-9)));
    std::vector<double> t;
    for (int k = 0; k <= n; ++k)
        t.push_back(k == n ? t1 : t0 * std::pow(10.0, decades * k / n));
    return t;
}

double total_r(const Foster &f)
{
    double r = 0.0;
    for (const FosterTerm &term : f)
        r += term.r;
    return r;
}

} // namespace ams::thermal
