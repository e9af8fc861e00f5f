/*
 * Walks an expression's nodes and, for the kinds with a kink or jump, solves for the times at
 * which the deciding argument meets its break levels. An argument counts only if it reduces to a +
 * b t; one that reads another variable, or is not linear, adds nothing.
 */
#include "engine/behavioural_corners.h"

#include <algorithm>
#include <cmath>

#include "symbolic/calculus.h"
#include "symbolic/walk.h"

namespace ams {

namespace sy = symbolic;

namespace {

// `arg` as a + b t when it reads time alone and its derivative in time is a
// constant; false otherwise.
bool linear_in_time(const sy::Expr &arg, const sy::Expr &time, double &a, double &b)
{
    const std::vector<sy::Expr> vars = sy::variables_of(arg);
    if (vars.size() != 1 || vars[0] != time)
        return false;
    const sy::Expr slope = sy::differentiate(arg, time);
    // A zero slope never crosses a level, and add_crossings divides by the slope.
    if (!slope.is_constant() || slope.value() == 0.0 || !std::isfinite(slope.value()))
        return false;
    b = slope.value();
    // Values are looked up by variable index, so the vector must reach time's own; all zeros, it
    // makes a the argument at t = 0.
    std::vector<double> at(time.variable_index() + 1, 0.0);
    a = sy::evaluate(arg, at);
    return std::isfinite(a);
}

void add_crossings(const sy::Expr &arg, const std::vector<double> &levels, const sy::Expr &time,
                   std::vector<double> &out)
{
    double a = 0.0, b = 0.0;
    if (!linear_in_time(arg, time, a, b))
        return;
    for (double level : levels) {
        // For 2 t - 1, a is -1 and b is 2, so level 0 is crossed at t = 0.5.
        const double t = (level - a) / b;
        if (t > 0.0 && std::isfinite(t))
            out.push_back(t);
    }
}

} // namespace

std::vector<double> time_corners(const sy::Expr &e, const sy::Expr &time)
{
    using sy::Kind;
    std::vector<double> out;
    for (const sy::Expr &n : sy::topological_order({e})) {
        switch (n.kind()) {
        case Kind::U:
        case Kind::Uramp:
        case Kind::Abs:
        case Kind::Sign:
            add_crossings(n.operand(0), {0.0}, time, out);
            break;
        case Kind::Lt:
        case Kind::Le:
        case Kind::Gt:
        case Kind::Ge:
        case Kind::Min:
        case Kind::Max:
            add_crossings(sy::sub(n.operand(0), n.operand(1)), {0.0}, time, out);
            break;
        case Kind::Limit:
            if (n.operand(1).is_constant() && n.operand(2).is_constant())
                add_crossings(n.operand(0), {n.operand(1).value(), n.operand(2).value()}, time, out);
            break;
        case Kind::Table:
            add_crossings(n.operand(0), n.table_x(), time, out);
            break;
        default:
            break;
        }
    }
    std::sort(out.begin(), out.end());
    // Drops exact repeats only: times that differ by rounding both stay.
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

} // namespace ams
