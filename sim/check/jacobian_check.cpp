/*
 * Tests a model's Jacobian by moving one unknown at a time up and down and dividing the change in
 * each pin's flow, and charge, by the distance moved. at_point evaluates the model twice per
 * column and hands the values to compare_column, which sums the reserved locations at each row and
 * column and reports a mismatch. filled_ gathers over the points which locations got a term, so
 * unfilled_locations belongs after the last at_point call.
 */
#include "check/jacobian_check.h"

#include <cfloat>
#include <cmath>

namespace ams {

namespace {

// Relative agreement asked of an entry: far looser than the differences'
// own error (their step is the cube root of the precision, so it is about
// 1e-10 relative for a smooth flow), far tighter than any plausible slip.
constexpr double kEntryTolerance = 1e-5;

} // namespace

JacobianCheck::JacobianCheck(CheckBench &bench, ModelProbe &probe, Findings &findings)
    : bench_(bench), probe_(probe), findings_(findings), columns_(jacobian_columns(bench)),
      filled_(bench.instance->locations.size(), 0)
{
}

// On success this leaves the instance at the last column's downward step, not at the point, so a
// caller that needs the model at the point must evaluate it again.
Status JacobianCheck::at_point(size_t point, const RealSample &base)
{
    const PluginInstance &pi = *bench_.instance;
    const std::vector<double> &x = bench_.points[point];
    const std::string &where = bench_.point_names[point];
    // Or-ed over the points, so a term the model adds only in some bias range still counts as
    // filled.
    for (size_t l = 0; l < base.given.size(); ++l)
        filled_[l] |= base.given[l];
    for (size_t col = 0; col < columns_.size(); ++col) {
        const size_t u = static_cast<size_t>(columns_[col].unknown);
        // The step grows with the unknown but is never smaller than the one for 1: x = 0.6 gives
        // about 6.1e-6, x = 1000 about 6.1e-3, and x = 0 still gets a nonzero step to divide by.
        const double h = std::cbrt(DBL_EPSILON) * std::max(std::fabs(x[u]), 1.0);
        std::vector<double> up = x, down = x;
        up[u] += h;
        down[u] -= h;
        // Dividing by the nominal 2h instead would carry the rounding of x + h and x - h into the
        // quotient.
        const double step = up[u] - down[u]; // as the binary64 values differ
        Expected<RealSample> above = probe_.real(up, where);
        if (!above)
            return above.error();
        Expected<RealSample> below = probe_.real(down, where);
        if (!below)
            return below.error();
        // The flows, and for a model with charges the charges, each
        // against its own terms.
        for (const bool charge : {false, true}) {
            if (charge && !pi.has_charges)
                break;
            const std::vector<double> &up_values = charge ? above->charges : above->flows;
            const std::vector<double> &down_values = charge ? below->charges : below->flows;
            const std::vector<double> &terms = charge ? base.charge_terms : base.terms;
            compare_column(col, step, up_values, down_values, terms, charge ? "charge" : "flow", where);
        }
    }
    return ok_status();
}

void JacobianCheck::compare_column(size_t col, double step, const std::vector<double> &above,
                                   const std::vector<double> &below, const std::vector<double> &terms,
                                   const std::string &what, const std::string &where)
{
    const PluginInstance &pi = *bench_.instance;
    const JacobianColumn &column = columns_[col];
    for (size_t row = 0; row < pi.pin_node.size(); ++row) {
        const double quotient = (above[row] - below[row]) / step;
        // What rounding of the values alone makes of the quotient.
        const double noise = 64.0 * DBL_EPSILON * (std::fabs(above[row]) + std::fabs(below[row])) / step;
        double entry = 0.0;
        const JacobianLocation *first = nullptr;
        for (size_t l = 0; l < pi.locations.size(); ++l) {
            const JacobianLocation &loc = pi.locations[l];
            if (static_cast<size_t>(loc.pin) != row || column_of(bench_, loc) != col)
                continue;
            // Several locations may be reserved for one row and column. Their terms add up to a
            // single entry, and the finding names the first of them.
            entry += terms[l];
            first = first ? first : &loc;
        }
        const std::string derivative =
            "d " + what + "(" + pin_name(bench_, static_cast<int>(row)) + ")/d " + column.name;
        // The key leaves out the point, so a wrong entry is reported once for flows and once for
        // charges, at the first point that shows it.
        const std::string key = what + " jacobian " + std::to_string(row) + " " + std::to_string(col);
        if (!first) {
            // With no entry to compare against, the relative tolerance is 0 and only the rounding
            // noise is forgiven.
            if (!close(quotient, 0.0, 0.0, noise))
                findings_.add(key, derivative + ": the " + what + "s change with " + column.name +
                                       " (central difference " + number_text(quotient) + " at " + where +
                                       ") but no Jacobian location is reserved for row 'P' " + std::to_string(row + 1) +
                                       ", column '" + std::string(1, column.letter) + "' " +
                                       std::to_string(column.number));
            continue;
        }
        // An entry of 3e-3 may differ from its quotient by about 3e-8 plus the noise. The noise
        // term keeps an entry of zero from failing on rounding alone.
        if (!close(entry, quotient, kEntryTolerance, noise))
            findings_.add(key, derivative + " at " + describe(*first, column) + " is " + number_text(entry) + " at " +
                                   where + "; central differences of the model's " + what + "s give " +
                                   number_text(quotient));
    }
}

void JacobianCheck::unfilled_locations()
{
    const PluginInstance &pi = *bench_.instance;
    for (size_t l = 0; l < pi.locations.size(); ++l) {
        if (filled_[l])
            continue;
        const JacobianLocation &loc = pi.locations[l];
        findings_.add("unfilled " + std::to_string(l),
                      describe(loc, columns_[column_of(bench_, loc)]) + ", d flow(" + pin_name(bench_, loc.pin) +
                          ")/d " + columns_[column_of(bench_, loc)].name +
                          ", is reserved but the model never adds a term to it in real mode");
    }
}

} // namespace ams
