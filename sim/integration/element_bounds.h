// How the truncation bound of one element, or of a vector's lanes of
// elements, is computed: for the files that take the bounds, each in a pass
// of its own or while a solve finishes the unknowns.
#ifndef AMS_SIM_INTEGRATION_ELEMENT_BOUNDS_H
#define AMS_SIM_INTEGRATION_ELEMENT_BOUNDS_H

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "common/double_lanes.h"
#include "integration/integrator.h"

namespace ams {

// f(order, form) with the bound's order (1 or 2) and the companion's form
// as constants (std::integral_constant), for the loops written once for each.
template <class Fn>
inline decltype(auto) with_order_and_form(int order, Companion::Form form, Fn &&f)
{
    using Form = Companion::Form;
    auto with_form = [&](auto o) -> decltype(auto) {
        switch (form) {
        case Form::LastTwo:
            return f(o, std::integral_constant<Form, Form::LastTwo>{});
        case Form::LastAndDerivative:
            return f(o, std::integral_constant<Form, Form::LastAndDerivative>{});
        case Form::Last:
            break;
        }
        return f(o, std::integral_constant<Form, Form::Last>{});
    };
    return order == 2 ? with_form(std::integral_constant<int, 2>{}) : with_form(std::integral_constant<int, 1>{});
}

// Element e's charge (or flux) q at the point tried, and its derivative.
template <Companion::Form F>
[[gnu::always_inline]] inline void store_charge(double *q0, double *dq0, const Companion &c, double ag0, size_t e,
                                                double q)
{
    q0[e] = q;
    dq0[e] = ag0 * q + c.history_in<F>(e);
}

// store_charge's history term for as many elements as there are lanes.
template <Companion::Form F, class V>
[[gnu::always_inline]] inline V history_lanes(const Companion &c, size_t e)
{
    using namespace lanes;
    if constexpr (F == Companion::Form::LastTwo)
        return splat<V>(c.ag1) * load<V>(c.q1 + e) + splat<V>(c.ag2) * load<V>(c.q2 + e);
    else if constexpr (F == Companion::Form::LastAndDerivative)
        return splat<V>(c.ag1) * load<V>(c.q1 + e) - load<V>(c.dq1 + e);
    else
        return splat<V>(c.ag1) * load<V>(c.q1 + e);
}

// Element e's bound on the step, before trtol and the root of the order.
template <int Order>
[[gnu::always_inline]] inline double Integrator::element_bound(const BoundTerms &t, size_t e)
{
    const double abstol_ = t.abstol, reltol_ = t.reltol, chgtol_ = t.chgtol;
    // The tolerance on the derivative (a current), or on the charge spread
    // over the step, whichever is looser.
    const double derivative_tol = abstol_ + reltol_ * std::max(std::fabs(t.dq[0][e]), std::fabs(t.dq[1][e]));
    const double charge_tol =
        reltol_ * std::max(std::max(std::fabs(t.q[0][e]), std::fabs(t.q[1][e])), chgtol_) * t.inverse_h;
    const double tol = std::max(derivative_tol, charge_tol);
    // Divided difference of order+1 over the order+2 latest points, nested
    // so that nearby charges cancel before any scaling; written out, so the
    // compiler keeps it in registers.
    const double(&r)[kKept - 1][kKept - 1] = t.inverse_spans;
    const double q0 = t.q[0][e], q1 = t.q[1][e], q2 = t.q[2][e];
    double d0 = (q0 - q1) * r[Order][0];
    double d1 = (q1 - q2) * r[Order][1];
    if constexpr (Order == 2) {
        const double d2 = (q2 - t.q[3][e]) * r[2][2];
        d0 = (d0 - d1) * r[1][0];
        d1 = (d1 - d2) * r[1][1];
    }
    const double diff = (d0 - d1) * r[0][0];
    const double den = std::max(abstol_, t.factor * std::fabs(diff));
    return tol / den;
}

// The bounds of as many elements as there are lanes, from e on, each lane
// computed as element_bound computes one; folded into the lanes' own least
// bounds, the least of all is the same whichever lane holds an element.
template <int Order, class V>
[[gnu::always_inline]] inline V Integrator::element_bounds_of(const BoundTerms &t, size_t e)
{
    using namespace lanes;
    const V abstol = splat<V>(t.abstol), reltol = splat<V>(t.reltol), chgtol = splat<V>(t.chgtol);
    const V dq0 = load<V>(t.dq[0] + e), dq1 = load<V>(t.dq[1] + e);
    const V q0 = load<V>(t.q[0] + e), q1 = load<V>(t.q[1] + e), q2 = load<V>(t.q[2] + e);
    const V derivative_tol = abstol + reltol * larger(magnitude(dq0), magnitude(dq1));
    const V charge_tol = reltol * larger(larger(magnitude(q0), magnitude(q1)), chgtol) * splat<V>(t.inverse_h);
    const V tol = larger(derivative_tol, charge_tol);
    const double(&r)[kKept - 1][kKept - 1] = t.inverse_spans;
    V d0 = (q0 - q1) * splat<V>(r[Order][0]);
    V d1 = (q1 - q2) * splat<V>(r[Order][1]);
    if constexpr (Order == 2) {
        const V d2 = (q2 - load<V>(t.q[3] + e)) * splat<V>(r[2][2]);
        d0 = (d0 - d1) * splat<V>(r[1][0]);
        d1 = (d1 - d2) * splat<V>(r[1][1]);
    }
    const V diff = (d0 - d1) * splat<V>(r[0][0]);
    const V den = larger(abstol, splat<V>(t.factor) * magnitude(diff));
    return tol / den;
}

} // namespace ams

#endif
