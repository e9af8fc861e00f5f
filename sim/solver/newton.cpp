#include "solver/newton.h"

#include <cmath>
#include <string>

namespace ams {

NewtonLimits newton_limits(const Options &o, int max_iterations)
{
    return NewtonLimits{o.reltol, o.abstol, o.vntol, max_iterations};
}

namespace {

double magnitude(double v) { return std::fabs(v); }
double magnitude(const std::complex<double> &v) { return std::abs(v); }
bool finite(double v) { return std::isfinite(v); }
bool finite(const std::complex<double> &v) { return std::isfinite(v.real()) && std::isfinite(v.imag()); }

template <class T>
Status check_finite(const Circuit &c, const std::vector<T> &values, const std::vector<T> &rhs)
{
    const auto &rows = c.pattern.row_index();
    for (size_t k = 0; k < values.size(); ++k)
        if (!finite(values[k]))
            return Error{"non-finite matrix entry in the equation of " + c.unknowns[rows[k]].label};
    for (size_t i = 0; i < rhs.size(); ++i)
        if (!finite(rhs[i]))
            return Error{"non-finite value in the equation of " + c.unknowns[i].label};
    return ok_status();
}

template <class T, class Assemble>
Status iterate(Circuit &c, const NewtonLimits &limits, const std::string &context, std::vector<T> &x,
               bool *no_convergence, Assemble assemble)
{
    auto fail = [&](const Status &s) -> Status { return Error{context + ": " + s.error().message}; };
    if (no_convergence)
        *no_convergence = false;
    const int n = c.size();
    x.resize(static_cast<size_t>(n), T(0.0));
    std::vector<T> values, rhs;
    if (n == 0) // nothing to solve, but plug-ins still get their evaluation
        return assemble(x, values, rhs);
    int worst = 0;
    for (int iteration = 1; iteration <= limits.max_iterations; ++iteration) {
        if (Status s = assemble(x, values, rhs); !s)
            return s;
        if (Status s = check_finite(c, values, rhs); !s)
            return fail(s);
        if (Status s = c.lu->factor(values); !s)
            return fail(s);
        if (Status s = c.lu->solve(rhs); !s)
            return fail(s);

        // The first solve is only checked against the guess; a second one
        // confirms it even for a linear circuit.
        bool converged = iteration > 1;
        double worst_excess = -1.0;
        for (int i = 0; i < n; ++i) {
            if (!finite(rhs[i]))
                return Error{context + ": solution is not finite at " + c.unknowns[i].label};
            const double tol = limits.reltol * std::fmax(magnitude(rhs[i]), magnitude(x[i])) +
                               (c.unknowns[i].is_current ? limits.abstol : limits.vntol);
            const double excess = magnitude(rhs[i] - x[i]) / tol;
            if (excess > 1.0)
                converged = false;
            if (excess > worst_excess) {
                worst_excess = excess;
                worst = i;
            }
        }
        x.swap(rhs);
        if (converged)
            return ok_status();
    }
    if (no_convergence)
        *no_convergence = true;
    return Error{context + ": no convergence after " + std::to_string(limits.max_iterations) +
                 " iterations (worst at " + c.unknowns[worst].label + ")"};
}

} // namespace

Status newton_real(Circuit &c, const RealPoint &point, const NewtonLimits &limits, const std::string &context,
                   std::vector<double> &x, bool *no_convergence)
{
    return iterate<double>(c, limits, context, x, no_convergence, [&](const std::vector<double> &xx, std::vector<double> &v,
                                              std::vector<double> &r) { return assemble_real(c, point, xx, v, r); });
}

Status newton_ac(Circuit &c, double omega, const NewtonLimits &limits, const std::string &context,
                 std::vector<std::complex<double>> &x)
{
    using V = std::vector<std::complex<double>>;
    return iterate<std::complex<double>>(c, limits, context, x, nullptr, [&](const V &xx, V &v, V &r) {
        return assemble_ac(c, omega, xx, v, r);
    });
}

} // namespace ams
