#include "solver/newton.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "engine/blame.h"
#include "engine/stamper.h"

namespace ams {

NewtonLimits newton_limits(const Options &o, int max_iterations)
{
    return NewtonLimits{o.reltol, o.abstol, o.vntol, max_iterations};
}

namespace {


struct NonFinite {
    bool in_matrix;
    int slot; // matrix: value position; rhs: row
};

// No infinity or NaN among the parts of v: their exponent bits are all
// ones. One pass without a branch per value tells whether to look closer.
bool all_finite(const double *v, size_t count)
{
    constexpr uint64_t kExponent = 0x7ff0000000000000ull;
    uint64_t any = 0;
    for (size_t k = 0; k < count; ++k) {
        uint64_t bits;
        std::memcpy(&bits, &v[k], sizeof bits);
        any |= static_cast<uint64_t>((bits & kExponent) == kExponent);
    }
    return any == 0;
}

template <class T>
bool all_finite(const std::vector<T> &v)
{
    return all_finite(reinterpret_cast<const double *>(v.data()), v.size() * sizeof(T) / sizeof(double));
}

template <class T>
std::optional<NonFinite> find_non_finite(const std::vector<T> &values, const std::vector<T> &rhs)
{
    if (all_finite(values) && all_finite(rhs))
        return std::nullopt;
    for (size_t k = 0; k < values.size(); ++k)
        if (!finite(values[k]))
            return NonFinite{true, static_cast<int>(k)};
    for (size_t i = 0; i < rhs.size(); ++i)
        if (!finite(rhs[i]))
            return NonFinite{false, static_cast<int>(i)};
    return std::nullopt;
}

// One linear solve of the system assembled at x: rhs gets the new
// estimate. A system the solver cannot take is blamed on the element
// behind it. `repeats`: the same matrix or right-hand side may well come
// again (Newton iterations, time steps), worth keeping for.
template <class T, class Assemble>
Status solve_step(Circuit &c, const std::string &context, const std::vector<T> &x, std::vector<T> &values,
                  std::vector<T> &rhs, bool repeats, Assemble assemble)
{
    auto fail = [&](const std::string &m) -> Status { return Error{context + ": " + m}; };
    // The same point assembled again with every contribution logged, to
    // name the element behind a system the solver cannot take.
    auto logged = [&](StampLog &log) {
        std::vector<T> v, r;
        return assemble(x, v, r, &log, nullptr);
    };
    bool matrix_finite = false;
    if (Status s = assemble(x, values, rhs, nullptr, &matrix_finite); !s)
        return s;
    c.lu->set_reuse(c.shortcuts && repeats);
    // Values the solver already holds factors of were finite then.
    const bool factored = c.lu->holds_factors_of(values);
    if (const auto bad = find_non_finite(factored || matrix_finite ? std::vector<T>{} : values, rhs)) {
        const std::string what = bad->in_matrix ? "non-finite matrix entry" : "non-finite value";
        const int row = bad->in_matrix ? c.pattern.row_index()[static_cast<size_t>(bad->slot)] : bad->slot;
        StampLog log;
        if (logged(log))
            if (auto blamed = blame_non_finite(c, log, bad->in_matrix, bad->slot, what))
                return *blamed;
        return fail(what + " in the equation of " + c.label(row));
    }
    if (!factored) {
        if (Status s = c.lu->factor(values); !s) {
            std::vector<double> magnitudes;
            for (const T &v : values)
                magnitudes.push_back(magnitude(v));
            StampLog log;
            if (logged(log))
                if (auto blamed = blame_out_of_scale(c, log, magnitudes, s.error().message))
                    return *blamed;
            return fail(s.error().message);
        }
    }
    if (Status s = c.lu->solve(rhs); !s)
        return fail(s.error().message);
    if (!all_finite(rhs))
        for (size_t i = 0; i < rhs.size(); ++i)
            if (!finite(rhs[i]))
                return fail("solution is not finite at " + c.label(static_cast<int>(i)));
    return ok_status();
}

// values, rhs: room for the system, kept by the caller so that the points
// of a sweep do not allocate it anew.
template <class T, class Assemble>
Status iterate(Circuit &c, const NewtonLimits &limits, const std::string &context, std::vector<T> &x,
               bool *no_convergence, std::vector<T> &values, std::vector<T> &rhs, Assemble assemble)
{
    if (no_convergence)
        *no_convergence = false;
    const int n = c.size();
    x.resize(static_cast<size_t>(n), T(0.0));
    if (n == 0) // nothing to solve, but plug-ins still get their evaluation
        return assemble(x, values, rhs, nullptr, nullptr);
    int worst = 0;
    for (int iteration = 1; iteration <= limits.max_iterations; ++iteration) {
        if (Status s = solve_step(c, context, x, values, rhs, true, assemble); !s)
            return s;
        // The first solve is only checked against the guess; a second one
        // confirms it even for a linear circuit. Where the worst unknown is
        // matters only for the message after the last iteration.
        bool converged = iteration > 1;
        const bool last = iteration == limits.max_iterations;
        double worst_excess = -1.0;
        for (int i = 0; i < n; ++i) {
            // Both are finite, so the plain comparison is fmax.
            const double new_mag = magnitude(rhs[i]), old_mag = magnitude(x[i]);
            const double tol = limits.reltol * (new_mag > old_mag ? new_mag : old_mag) +
                               (c.unknowns[i].is_current ? limits.abstol : limits.vntol);
            const double change = magnitude(rhs[i] - x[i]);
            if (!(change > tol) && !last)
                continue;
            const double excess = change / tol;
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
                 " iterations (worst at " + c.label(worst) + ")"};
}

} // namespace

Status newton_real(Circuit &c, const RealPoint &point, const NewtonLimits &limits, const std::string &context,
                   std::vector<double> &x, bool *no_convergence)
{
    using V = std::vector<double>;
    Circuit::RealScratch &w = c.real_scratch;
    built_in_rhs(c, point, w.built_in_rhs);
    return iterate<double>(c, limits, context, x, no_convergence, w.values, w.rhs,
                           [&](const V &xx, V &v, V &r, StampLog *log, bool *finite_matrix) {
                               return assemble_real(c, point, xx, v, r, log, log ? nullptr : &w.built_in_rhs,
                                                    finite_matrix);
                           });
}

Status newton_ac(Circuit &c, double omega, const NewtonLimits &limits, const std::string &context,
                 std::vector<std::complex<double>> &x)
{
    using V = std::vector<std::complex<double>>;
    V values, rhs;
    return iterate<std::complex<double>>(c, limits, context, x, nullptr, values, rhs,
                                         [&](const V &xx, V &v, V &r, StampLog *log, bool *finite_matrix) {
        return assemble_ac(c, omega, xx, v, r, log, finite_matrix);
    });
}

Status solve_ac(Circuit &c, double omega, const std::string &context, std::vector<std::complex<double>> &x)
{
    using V = std::vector<std::complex<double>>;
    const size_t n = static_cast<size_t>(c.size());
    x.assign(n, 0.0);
    V &values = c.ac_scratch.values, &rhs = c.ac_scratch.rhs;
    auto assemble = [&](const V &xx, V &v, V &r, StampLog *log, bool *finite_matrix) {
        return assemble_ac(c, omega, xx, v, r, log, finite_matrix);
    };
    if (n == 0)
        return assemble(x, values, rhs, nullptr, nullptr);
    // Each frequency has a matrix of its own.
    if (Status s = solve_step(c, context, x, values, rhs, false, assemble); !s)
        return s;
    x.swap(rhs);
    return ok_status();
}

} // namespace ams
