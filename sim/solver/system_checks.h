// What can be wrong with an assembled MNA system or its solution, said at
// the element behind it where one is: an entry that is not finite, a matrix
// the solver cannot factor, a solution that is not finite. `logged(log)`
// assembles the same point again with every contribution recorded; it runs
// only when something is wrong.
#ifndef AMS_SIM_SOLVER_SYSTEM_CHECKS_H
#define AMS_SIM_SOLVER_SYSTEM_CHECKS_H

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/expected.h"
#include "common/finite_bits.h"
#include "engine/blame.h"
#include "engine/circuit.h"
#include "engine/stamper.h"

namespace ams {

// No infinity or NaN among the parts of v: their exponent bits are all
// ones. One pass without a branch per value tells whether to look closer.
inline bool all_finite(const double *v, size_t count)
{
    uint64_t any = 0;
    for (size_t k = 0; k < count; ++k)
        any |= not_finite_bit(v[k]);
    return any == 0;
}

template <class T>
bool all_finite(const std::vector<T> &v)
{
    return all_finite(reinterpret_cast<const double *>(v.data()), v.size() * sizeof(T) / sizeof(double));
}

// check_matrix false: the matrix is known finite, only rhs is looked at.
template <class T, class Logged>
Status check_assembled(const Circuit &c, const std::string &point, const std::string &context,
                       const std::vector<T> &values, bool check_matrix, const std::vector<T> &rhs, Logged logged)
{
    if ((!check_matrix || all_finite(values)) && all_finite(rhs))
        return ok_status();
    bool in_matrix = false;
    int slot = -1;
    for (size_t k = 0; check_matrix && slot < 0 && k < values.size(); ++k)
        if (!finite(values[k])) {
            in_matrix = true;
            slot = static_cast<int>(k);
        }
    for (size_t i = 0; slot < 0 && i < rhs.size(); ++i)
        if (!finite(rhs[i]))
            slot = static_cast<int>(i);
    if (slot < 0)
        return ok_status();
    const std::string what = in_matrix ? "non-finite matrix entry" : "non-finite value";
    const int row = in_matrix ? c.pattern.row_index()[static_cast<size_t>(slot)] : slot;
    StampLog log;
    if (logged(log))
        if (auto blamed = blame_non_finite(c, point, log, in_matrix, slot, what))
            return *blamed;
    return Error{context + ": " + what + " in the equation of " + c.label(row) + check_model_hint(c)};
}

// The solver's complaint about `values`, at the element out of scale with
// the rest when there is one.
template <class T, class Logged>
Error factor_failure(const Circuit &c, const std::string &point, const std::string &context,
                     const std::vector<T> &values, const Error &complaint, Logged logged)
{
    std::vector<double> magnitudes;
    magnitudes.reserve(values.size());
    for (const T &v : values)
        magnitudes.push_back(magnitude(v));
    StampLog log;
    if (logged(log))
        if (auto blamed = blame_out_of_scale(c, point, log, magnitudes, complaint.message))
            return *blamed;
    return Error{context + ": " + complaint.message + check_model_hint(c)};
}

template <class T>
Status check_solution(const Circuit &c, const std::string &context, const std::vector<T> &x)
{
    if (all_finite(x))
        return ok_status();
    for (size_t i = 0; i < x.size(); ++i)
        if (!finite(x[i]))
            return Error{context + ": solution is not finite at " + c.label(static_cast<int>(i)) + check_model_hint(c)};
    return ok_status();
}

} // namespace ams

#endif
