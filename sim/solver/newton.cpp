#include "solver/newton.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <utility>
#include <string>
#include <type_traits>

#include "solver/system_checks.h"

namespace ams {

NewtonLimits newton_limits(const Options &o, int max_iterations)
{
    return NewtonLimits{o.reltol, o.abstol, o.vntol, max_iterations};
}

// Every tolerance positive: each comparison then names a worst unknown, so
// the last iteration's names the worst whatever the first found; a single
// iteration is the last.
bool estimate_counts_only_where_read(const NewtonLimits &limits)
{
    return limits.reltol >= 0.0 && limits.abstol > 0.0 && limits.vntol > 0.0 && limits.max_iterations > 1;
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

template <class T>
Status factor(RunState &run, const std::vector<T> &values)
{
    RealSystem &own = run.real_system;
    own.forget_factored();
    // Only after factors_in_hand() said no, which compared them already.
    Status s = run.lu->factor(values, true);
    if constexpr (std::is_same_v<T, double>)
        if (s && &values == &own.values)
            own.note_factored();
    return s;
}

bool same_bits(const double *a, const double *b, size_t count)
{
    return std::memcmp(a, b, count * sizeof(double)) == 0;
}

// The real system of a circuit with shortcuts differs from one iteration of
// a point to the next only in the rows the estimate reaches; every other row
// is the built-in right-hand side, made once into rhs for the first
// iteration. So those rows alone are assembled at first, and the system is
// the last solve's again, whose solution x is, when they are the same to the
// bit and so is the matrix. Otherwise the built-in rows are made again
// around them.
class RowShortcut {
public:
    using Rebuild = std::function<void(std::vector<double> &rhs)>;
    RowShortcut(RunState &run, Rebuild rebuild)
        : run_(run), rows_(run.dependence.rows),
          rebuild_(std::move(rebuild)), given_{&rows_, &run.real_system.built_in_rows}
    {
    }

    const BuiltInRows &built_in() const { return given_; }

    // rhs holds the built-in rows: keep those the estimate reaches, and
    // whether all are finite.
    void start(const std::vector<double> &rhs, bool finite)
    {
        RealSystem &w = run_.real_system;
        w.built_in_rhs_finite = finite;
        gather(rhs, w.built_in_rows);
    }
    bool same_as_solved(const std::vector<double> &rhs)
    {
        std::vector<double> &now = gather(rhs, run_.real_system.row_scratch);
        return same_bits(now.data(), run_.real_system.solved_rows.data(), now.size());
    }
    // rhs holds the rows only: the built-in rows around them.
    void complete(std::vector<double> &rhs)
    {
        RealSystem &w = run_.real_system;
        gather(rhs, w.row_scratch);
        rebuild_(rhs);
        for (size_t k = 0; k < rows_.size(); ++k)
            rhs[static_cast<size_t>(rows_[k])] = w.row_scratch[k];
    }
    // Known finite: the built-in rows were, and the rows assembled are.
    bool known_finite(const std::vector<double> &rhs)
    {
        return run_.real_system.built_in_rhs_finite && all_finite(gather(rhs, run_.real_system.row_scratch));
    }
    void note_solved(const std::vector<double> &rhs) { gather(rhs, run_.real_system.solved_rows); }

private:
    std::vector<double> &gather(const std::vector<double> &rhs, std::vector<double> &to) const
    {
        to.resize(rows_.size());
        for (size_t k = 0; k < rows_.size(); ++k)
            to[k] = rhs[static_cast<size_t>(rows_[k])];
        return to;
    }

    RunState &run_;
    const std::vector<int> &rows_;
    Rebuild rebuild_;
    BuiltInRows given_;
};

// One linear solve of the system assembled at x: rhs gets the new
// estimate. A system the solver cannot take is blamed on the element
// behind it. When x is the last solve's solution and the system is that
// solve's again, `repeated` is set and nothing is solved: x is the answer.
// `rows`: the real system's shortcut, when it is taken.
template <class T, class Assemble>
Status solve_step(Circuit &c, RunState &run, const MessageLead &context, const std::vector<T> &x, bool x_solved_last,
                  std::vector<T> &values, std::vector<T> &rhs, bool &repeated, RowShortcut *rows, Assemble assemble)
{
    constexpr bool kReal = std::is_same_v<T, double>;
    repeated = false;
    auto logged = [&](StampLog &log) {
        std::vector<T> v, r;
        return assemble(x, v, r, &log, nullptr, nullptr);
    };
    bool matrix_finite = false;
    if (Status s = assemble(x, values, rhs, nullptr, &matrix_finite, rows ? &rows->built_in() : nullptr); !s)
        return s;
    run.lu->set_reuse(c.shortcuts);
    // Values the solver already holds factors of were finite then.
    const bool factored = factors_in_hand(c, run, values);
    bool rhs_finite = false;
    if constexpr (kReal) {
        if (rows && x_solved_last) {
            if (factored && rows->same_as_solved(rhs)) {
                repeated = true;
                return ok_status();
            }
            rows->complete(rhs);
        }
        rhs_finite = rows && rows->known_finite(rhs);
    }
    if (!(rhs_finite && (factored || matrix_finite)))
        if (Status s = check_assembled(c, run.point_label.text(), context(), values, !(factored || matrix_finite), rhs,
                                       logged);
            !s)
            return s;
    if (!factored)
        if (Status s = factor(run, values); !s)
            return factor_failure(c, run.point_label.text(), context(), values, s.error(), logged);
    if constexpr (kReal)
        if (rows)
            rows->note_solved(rhs);
    if (Status s = run.lu->solve(rhs); !s)
        return Error{context() + ": " + s.error().message};
    if (kReal && run.lu->solution_finite())
        return ok_status();
    return check_solution(c, context(), rhs);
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
Status iterate(Circuit &c, RunState &run, const NewtonLimits &limits, const MessageLead &context, std::vector<T> &x,
               bool *no_convergence, std::vector<T> &values, std::vector<T> &rhs, RowShortcut *rows, Assemble assemble)
{
    if (no_convergence)
        *no_convergence = false;
    const int n = c.size();
    x.resize(static_cast<size_t>(n), T(0.0));
    if (n == 0) // nothing to solve, but plug-ins still get their evaluation
        return assemble(x, values, rhs, nullptr, nullptr, nullptr);
    const bool compare_first = !estimate_counts_only_where_read(limits);
    // Nothing in the system depends on the estimate: the first solve is the
    // solution, which a second iteration would only confirm.
    const bool estimate_free = c.instances.empty() && c.behavioural.empty() && c.shortcuts && limits.max_iterations > 1;
    int worst = 0;
    for (int iteration = 1; iteration <= limits.max_iterations; ++iteration) {
        // The first solve is only checked against the guess; a second one
        // confirms it even for a linear circuit, and when it would solve
        // the same system again x stands. Where the worst unknown is
        // matters only for the message after the last iteration.
        bool repeated = false;
        if (Status s = solve_step(c, run, context, x, iteration > 1, values, rhs, repeated, rows, assemble); !s)
            return s;
        if (repeated)
            return ok_status();
        if (estimate_free) {
            x.swap(rhs);
            return ok_status();
        }
        if (iteration > 1 || compare_first) {
            const Change change = compare(c, limits, x, rhs, iteration == limits.max_iterations);
            if (change.worst >= 0)
                worst = change.worst;
            if (iteration > 1 && change.within_tolerance) {
                x.swap(rhs);
                return ok_status();
            }
        }
        x.swap(rhs);
    }
    if (no_convergence)
        *no_convergence = true;
    return Error{context() + ": no convergence after " + std::to_string(limits.max_iterations) +
                 " iterations (worst at " + c.label(worst) + ")" + check_model_hint(c)};
}

} // namespace

Status newton_real(Circuit &c, RunState &run, const RealPoint &point, const NewtonLimits &limits,
                   const MessageLead &context, std::vector<double> &x, bool *no_convergence)
{
    using V = std::vector<double>;
    RealSystem &w = run.real_system;
    if (!c.shortcuts || c.size() == 0) {
        built_in_rhs(c, point, w.built_in_rhs);
        return iterate<double>(c, run, limits, context, x, no_convergence, w.values, w.rhs, nullptr,
                               [&](const V &xx, V &v, V &r, StampLog *log, bool *finite_matrix, const BuiltInRows *) {
                                   return assemble_real(c, run, point, xx, v, r, log, log ? nullptr : &w.built_in_rhs,
                                                        finite_matrix);
                               });
    }
    RowShortcut rows(run, [&](V &rhs) { built_in_rhs(c, point, rhs); });
    const bool finite = built_in_rhs(c, point, w.rhs);
    rows.start(w.rhs, finite);
    return iterate<double>(c, run, limits, context, x, no_convergence, w.values, w.rhs, &rows,
                           [&](const V &xx, V &v, V &r, StampLog *log, bool *finite_matrix, const BuiltInRows *given) {
                               return assemble_real(c, run, point, xx, v, r, log, nullptr, finite_matrix,
                                                    log ? nullptr : given);
                           });
}

Status newton_ac(Circuit &c, RunState &run, double omega, const NewtonLimits &limits, const std::string &context,
                 std::vector<std::complex<double>> &x)
{
    using V = std::vector<std::complex<double>>;
    V values, rhs;
    return iterate<std::complex<double>>(
        c, run, limits, [&] { return context; }, x, nullptr, values, rhs, nullptr,
        [&](const V &xx, V &v, V &r, StampLog *log, bool *finite_matrix, const BuiltInRows *) {
            return assemble_ac(c, run, omega, xx, v, r, log, finite_matrix);
        });
}

} // namespace ams
