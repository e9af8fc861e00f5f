#include "solver/small_signal.h"

#include <algorithm>

#include "engine/evaluate.h"
#include "linear/complex_solver_pool.h"
#include "solver/system_checks.h"

namespace ams {

Status solve_small_signal_points(Circuit &c, RunState &run, const std::vector<double> &omegas,
                                 const std::function<std::string(size_t)> &at,
                                 const std::function<Status(size_t, const std::vector<std::complex<double>> &)> &done)
{
    using V = std::vector<std::complex<double>>;
    const V zero(static_cast<size_t>(c.size()), 0.0);
    if (zero.empty()) { // nothing to solve, but plug-ins still get their evaluation
        for (size_t i = 0; i < omegas.size(); ++i) {
            at(i);
            V values, rhs;
            if (Status s = assemble_ac(c, run, omegas[i], zero, values, rhs); !s)
                return s;
            if (Status s = done(i, zero); !s)
                return s;
        }
        return ok_status();
    }

    const Circuit *named = &c;
    const int wanted = ComplexSolverPool::suitable_workers(c.pattern.nonzeros(), run.threads);
    ComplexSolverPool pool(
        c.pattern, [named](int unknown) { return named->label(unknown); },
        static_cast<int>(std::min<size_t>(static_cast<size_t>(wanted), omegas.size())));
    if (run.lu)
        pool.share_analysis(*run.lu);
    const size_t slots = pool.capacity(), batch = ComplexSolverPool::kBatch;
    std::vector<V> values(slots), rhs(slots);
    // Each slot's system the formula's but for its given entries (its
    // values may hold only those), and the formula, once the assembly
    // knows the given entries.
    std::vector<char> formed(slots, 0);
    FormedValues formula;
    bool formula_known = false;
    // What reads every entry gets them all.
    auto whole = [&](size_t i) -> V & {
        V &v = values[i % slots];
        if (formed[i % slots])
            form_values(formula, omegas[i], v);
        return v;
    };
    auto logged = [&](size_t i) {
        return [&c, &run, &zero, omega = omegas[i]](StampLog &log) {
            V v, r;
            return assemble_ac(c, run, omega, zero, v, r, &log);
        };
    };
    size_t finished = 0;
    auto finish = [&](size_t j) -> Status {
        const std::string context = at(j);
        V &v = values[j % slots], &r = rhs[j % slots];
        ++finished;
        if (Status s = pool.collect(j, v, r); !s)
            return factor_failure(c, run.point_label, context, whole(j), s.error(), logged(j));
        if (Status s = check_solution(c, context, r); !s)
            return s;
        return done(j, r);
    };

    for (size_t i = 0; i < omegas.size(); ++i) {
        // A worker's batch before this one is collected before it gets a new one.
        if (i >= slots && i % batch == 0)
            while (finished < i - slots + batch)
                if (Status s = finish(finished); !s)
                    return s;
        const std::string context = at(i);
        V &v = values[i % slots], &r = rhs[i % slots];
        bool matrix_finite = false;
        // The frequencies before a failing one are solved first, and their
        // failure told first, as one at a time would.
        auto failing = [&](Status s) -> Status {
            pool.flush();
            while (finished < i)
                if (Status earlier = finish(finished); !earlier)
                    return earlier;
            return s;
        };
        bool follows_formula = false; // but for the given entries, which may be all it wrote
        if (Status s = assemble_ac(c, run, omegas[i], zero, v, r, nullptr, &matrix_finite, &follows_formula); !s)
            return failing(s);
        if (follows_formula && !formula_known) {
            formula = run.built_in_ac.formed();
            formula_known = true;
        }
        formed[i % slots] = follows_formula;
        if (Status s = check_assembled(c, run.point_label, context, matrix_finite ? v : whole(i), !matrix_finite, r,
                                       logged(i));
            !s)
            return failing(s);
        if (i == 0)
            if (Status s = pool.prime(whole(i)); !s)
                return factor_failure(c, run.point_label, context, v, s.error(), logged(0));
        pool.submit(i, v, r, i + 1 == omegas.size(), formed[i % slots] ? &formula : nullptr, omegas[i]);
    }
    while (finished < omegas.size())
        if (Status s = finish(finished); !s)
            return s;
    return ok_status();
}

} // namespace ams
