#include "solver/newton.h"

#include <cmath>
#include <string>
#include <type_traits>

#include "solver/system_checks.h"

namespace ams {

NewtonLimits newton_limits(const Options &o, int max_iterations)
{
    return NewtonLimits{o.reltol, o.abstol, o.vntol, max_iterations};
}

namespace {

// Whether the solver holds factors of `values` already: for the circuit's
// own real system the record of what changed tells, otherwise a comparison.
bool factors_in_hand(const Circuit &c, RunState &run, const std::vector<double> &values)
{
    if (c.shortcuts && &values == &run.real_system.values && run.real_system.same_as_factored())
        return true;
    return run.lu->holds_factors_of(values);
}
bool factors_in_hand(const Circuit &, RunState &run, const std::vector<std::complex<double>> &values)
{
    return run.lu->holds_factors_of(values);
}

// The system assembled is the one solved last, so x, that solve's
// solution, solves it.
bool repeats_last_solve(const RunState &run, const std::vector<double> &rhs) { return run.lu->repeats_last_solve(rhs); }
bool repeats_last_solve(const RunState &, const std::vector<std::complex<double>> &) { return false; }

template <class T>
Status factor(RunState &run, const std::vector<T> &values)
{
    RealSystem &own = run.real_system;
    own.forget_factored();
    Status s = run.lu->factor(values);
    if constexpr (std::is_same_v<T, double>)
        if (s && &values == &own.values)
            own.note_factored();
    return s;
}

// One linear solve of the system assembled at x: rhs gets the new
// estimate. A system the solver cannot take is blamed on the element
// behind it. When x is the last solve's solution and the system is that
// solve's again, `repeated` is set and nothing is solved: x is the answer.
template <class T, class Assemble>
Status solve_step(Circuit &c, RunState &run, const std::string &context, const std::vector<T> &x, bool x_solved_last,
                  std::vector<T> &values, std::vector<T> &rhs, bool &repeated, Assemble assemble)
{
    repeated = false;
    auto logged = [&](StampLog &log) {
        std::vector<T> v, r;
        return assemble(x, v, r, &log, nullptr);
    };
    bool matrix_finite = false;
    if (Status s = assemble(x, values, rhs, nullptr, &matrix_finite); !s)
        return s;
    run.lu->set_reuse(c.shortcuts);
    // Values the solver already holds factors of were finite then.
    const bool factored = factors_in_hand(c, run, values);
    if (x_solved_last && factored && repeats_last_solve(run, rhs)) {
        repeated = true;
        return ok_status();
    }
    if (Status s = check_assembled(c, run.point_label, context, values, !(factored || matrix_finite), rhs, logged); !s)
        return s;
    if (!factored)
        if (Status s = factor(run, values); !s)
            return factor_failure(c, run.point_label, context, values, s.error(), logged);
    if (Status s = run.lu->solve(rhs); !s)
        return Error{context + ": " + s.error().message};
    return check_solution(c, context, rhs);
}

// How far a solution moved from the estimate, by SPICE's test on every
// unknown: within tolerance everywhere, and the first unknown of the
// largest excess (looked for only where the tolerance is exceeded, or
// everywhere when `everywhere`).
struct Change {
    bool within_tolerance = true;
    double worst_excess = -1.0;
    int worst = -1;
};

template <class T>
Change compare(const Circuit &c, const NewtonLimits &limits, const std::vector<T> &x, const std::vector<T> &solution,
               bool everywhere)
{
    Change all;
    for (size_t i = 0; i < x.size(); ++i) {
        // Both are finite, so the plain comparison is fmax.
        const double new_mag = magnitude(solution[i]), old_mag = magnitude(x[i]);
        const double tol = limits.reltol * (new_mag > old_mag ? new_mag : old_mag) +
                           (c.unknowns[i].is_current ? limits.abstol : limits.vntol);
        const double change = magnitude(solution[i] - x[i]);
        if (!(change > tol) && !everywhere)
            continue;
        const double excess = change / tol;
        if (excess > 1.0)
            all.within_tolerance = false;
        // A later unknown only for a strictly larger excess: the first of the largest.
        if (excess > all.worst_excess) {
            all.worst_excess = excess;
            all.worst = static_cast<int>(i);
        }
    }
    return all;
}

// values, rhs: room for the system, kept by the caller so that the points
// of a sweep do not allocate it anew.
template <class T, class Assemble>
Status iterate(Circuit &c, RunState &run, const NewtonLimits &limits, const std::string &context, std::vector<T> &x,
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
        // The first solve is only checked against the guess; a second one
        // confirms it even for a linear circuit, and when it would solve
        // the same system again x stands. Where the worst unknown is
        // matters only for the message after the last iteration.
        bool repeated = false;
        if (Status s = solve_step(c, run, context, x, iteration > 1, values, rhs, repeated, assemble); !s)
            return s;
        if (repeated)
            return ok_status();
        const Change change = compare(c, limits, x, rhs, iteration == limits.max_iterations);
        const bool converged = iteration > 1 && change.within_tolerance;
        if (change.worst >= 0)
            worst = change.worst;
        x.swap(rhs);
        if (converged)
            return ok_status();
    }
    if (no_convergence)
        *no_convergence = true;
    return Error{context + ": no convergence after " + std::to_string(limits.max_iterations) +
                 " iterations (worst at " + c.label(worst) + ")" + check_model_hint(c)};
}

} // namespace

Status newton_real(Circuit &c, RunState &run, const RealPoint &point, const NewtonLimits &limits,
                   const std::string &context, std::vector<double> &x, bool *no_convergence)
{
    using V = std::vector<double>;
    RealSystem &w = run.real_system;
    built_in_rhs(c, point, w.built_in_rhs);
    return iterate<double>(c, run, limits, context, x, no_convergence, w.values, w.rhs,
                           [&](const V &xx, V &v, V &r, StampLog *log, bool *finite_matrix) {
                               return assemble_real(c, run, point, xx, v, r, log, log ? nullptr : &w.built_in_rhs,
                                                    finite_matrix);
                           });
}

Status newton_ac(Circuit &c, RunState &run, double omega, const NewtonLimits &limits, const std::string &context,
                 std::vector<std::complex<double>> &x)
{
    using V = std::vector<std::complex<double>>;
    V values, rhs;
    return iterate<std::complex<double>>(c, run, limits, context, x, nullptr, values, rhs,
                                         [&](const V &xx, V &v, V &r, StampLog *log, bool *finite_matrix) {
                                             return assemble_ac(c, run, omega, xx, v, r, log, finite_matrix);
                                         });
}

} // namespace ams
