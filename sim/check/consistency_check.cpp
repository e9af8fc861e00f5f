/*
 * Compares values sampled from a model with one another and reports each disagreement as a
 * finding. Across quantities are held against pin values, pin flows against through quantities, AC
 * terms against the real Jacobian, AC flows against the AC terms, and values after the
 * end-of-computation callback against the evaluation. The samples are taken by the caller and must
 * belong to the same bench and the same point, or the differences mean nothing. The checks that
 * apply in both modes are templates, instantiated below for double and for complex values.
 */
#include "check/consistency_check.h"

#include <cfloat>
#include <cmath>

namespace ams {

namespace {

using cd = std::complex<double>;

// What the model computes here is a sum or difference of a few values, so
// anything beyond a few roundings is a different quantity.
constexpr double kRoundings = 1e-9;
// The absolute part of the tolerance, so small that the comparison is in effect relative unless
// the values themselves are next to zero.
constexpr double kTiny = 1e-300;

// The argument only selects the overload by its type; callers pass a default-made T and its value
// is not read.
const char *mode_name(double) { return "real mode"; }
const char *mode_name(const cd &) { return "AC"; }

// A negative unknown has no entry in the vector and reads as zero.
template <class T>
T value_at(const std::vector<T> &x, int unknown)
{
    return unknown < 0 ? T(0.0) : x[static_cast<size_t>(unknown)];
}

} // namespace

std::vector<cd> ac_values(const CheckBench &bench)
{
    std::vector<cd> xc(static_cast<size_t>(bench.circuit->size()), 0.0);
    // Distinct phasors with both parts nonzero, so a real part taken for
    // the whole or a swapped column shows.
    for (size_t u = 0; u < xc.size(); ++u)
        xc[u] = cd(0.5 + 0.25 * static_cast<double>(u % 7), -0.3 + 0.2 * static_cast<double>(u % 5));
    return xc;
}

// x must be the vector the sample was evaluated at. Quantities are matched by index between
// interface and sample, so an interface listing them in another order than the model shows up here
// as wrong values; hence the hint in both messages.
template <class T>
void check_quantities(const CheckBench &bench, const std::vector<T> &x, const Sample<T> &sample,
                      const std::string &where, Findings &findings)
{
    const ModelInterface &mi = bench.instance->model->interface;
    const std::string mode = mode_name(T());
    const std::string order_hint = " (are the interface file's quantities in the model's order?)";
    for (size_t q = 0; q < mi.quantities.size(); ++q) {
        const InterfaceQuantity &iq = mi.quantities[q];
        if (iq.role != InterfaceQuantity::Role::Across)
            continue;
        // With p at 300 and m at 292.5, an across quantity from p to m must read 7.5. Without a
        // minus pin the plus pin's value alone is expected.
        T expected = value_at(x, bench.pin_unknown[static_cast<size_t>(iq.plus_pin)]);
        std::string pins = "V(" + mi.pins[static_cast<size_t>(iq.plus_pin)].name + ")";
        if (iq.minus_pin >= 0) {
            expected = expected - value_at(x, bench.pin_unknown[static_cast<size_t>(iq.minus_pin)]);
            pins += " - V(" + mi.pins[static_cast<size_t>(iq.minus_pin)].name + ")";
        }
        if (!close(sample.quantities[q], expected, kRoundings, kTiny))
            findings.add("across " + mode + std::to_string(q),
                         "across quantity " + iq.name + " is " + number_text(sample.quantities[q]) + " in " + mode +
                             " at " + where + ", but " + pins + " is " + number_text(expected) + order_hint);
    }
    // A pin's flow is the sum of the through quantities that leave it.
    for (size_t p = 0; p < mi.pins.size(); ++p) {
        // A through quantity counts positive at its plus pin and negative at its minus pin. With 2
        // flowing from p to m and 0.5 from m to p, pin p must show 2 - 0.5 = 1.5 and pin m the
        // opposite.
        T sum = 0.0;
        std::string names;
        for (size_t q = 0; q < mi.quantities.size(); ++q) {
            const InterfaceQuantity &iq = mi.quantities[q];
            if (iq.role != InterfaceQuantity::Role::Through)
                continue;
            if (iq.plus_pin == static_cast<int>(p))
                sum = sum + sample.quantities[q];
            else if (iq.minus_pin == static_cast<int>(p))
                sum = sum - sample.quantities[q];
            else
                continue;
            names += (names.empty() ? "" : ", ") + iq.name;
        }
        // A pin that is a terminal of no through quantity has nothing to be compared with and is
        // passed over, whatever its flow.
        if (names.empty() || close(sample.flows[p], sum, kRoundings, kTiny))
            continue;
        findings.add("through " + mode + std::to_string(p),
                     "the flow of pin " + mi.pins[p].name + " is " + number_text(sample.flows[p]) + " in " + mode +
                         " at " + where + ", but the through quantities it is a terminal of (" + names + ") give " +
                         number_text(sum) + order_hint);
    }
}

// Two steps: each AC term is held against the real Jacobian at the same location, then each pin's
// AC flow against the AC terms times the phasors in xc. `ac` must have been sampled with this xc,
// and `real` at the same operating point.
void check_ac_against_real(const CheckBench &bench, const std::vector<cd> &xc, const RealSample &real,
                           const AcSample &ac, const std::string &where, Findings &findings)
{
    const PluginInstance &pi = *bench.instance;
    const std::vector<JacobianColumn> columns = jacobian_columns(bench);
    // A charge's term enters the AC system times j omega.
    const bool charges = pi.has_charges;
    for (size_t l = 0; l < pi.locations.size(); ++l) {
        // A real term of 2 with a charge term of 0.5 must give 2 + j 0.5 omega. For a model
        // without charges the charge terms are not read, and an imaginary part in the AC term
        // counts as a mismatch.
        const cd expected(real.terms[l], charges ? kCheckOmega * real.charge_terms[l] : 0.0);
        if (close(ac.terms[l], expected, kRoundings, kTiny))
            continue;
        const JacobianLocation &loc = pi.locations[l];
        findings.add("ac term " + std::to_string(l),
                     "the AC term at " + describe(loc, columns[column_of(bench, loc)]) + " is " +
                         number_text(ac.terms[l]) + " at " + where +
                         (charges ? ", but the real Jacobian there and j omega (omega " + number_text(kCheckOmega) +
                                        ") times the charge term give " + number_text(expected)
                                  : ", but the real Jacobian there is " + number_text(real.terms[l])));
    }
    // The AC system is linear, so a pin's flow must equal the sum over its row: each term times
    // the AC value of the unknown its column stands for.
    for (size_t p = 0; p < pi.pin_node.size(); ++p) {
        cd expected = 0.0;
        double size = 0.0; // of the products, for the rounding allowed
        for (size_t l = 0; l < pi.locations.size(); ++l) {
            const JacobianLocation &loc = pi.locations[l];
            if (static_cast<size_t>(loc.pin) != p)
                continue;
            const cd product = ac.terms[l] * value_at(xc, columns[column_of(bench, loc)].unknown);
            expected += product;
            size += std::abs(product);
        }
        // The allowance follows the size of the products, not of their sum, because large products
        // may cancel. Products of 1000 and -999.999 leave 0.001; rounding is then allowed up to
        // about 2e-6, where a test on the result alone would allow 1e-12. For a pin without terms
        // the expected flow is zero, and a larger flow is reported.
        if (std::abs(ac.flows[p] - expected) <= kRoundings * std::max(size, std::abs(ac.flows[p])) + kTiny)
            continue;
        findings.add("ac flow " + std::to_string(p),
                     "the AC flow of pin " + pin_name(bench, static_cast<int>(p)) + " is " + number_text(ac.flows[p]) +
                         " at " + where + ", but the AC terms applied to the AC values of their columns give " +
                         number_text(expected));
    }
}

// Instance 0 is the bench's only plug-in instance, so an entry for it means this model has
// end-of-computation work registered.
bool has_end_computed(const CheckBench &bench)
{
    for (const EndComputed &e : bench.circuit->end_computed)
        if (e.instance == 0)
            return true;
    return false;
}

// Both samples must come from the same point. The callback may compute the quantities afresh, but
// it has to arrive at what the evaluation gave, within rounding.
template <class T>
void check_recomputed(const CheckBench &bench, const Sample<T> &evaluated, const Recomputed<T> &recomputed,
                      const std::string &where, Findings &findings)
{
    const ModelInterface &mi = bench.instance->model->interface;
    const std::string mode = mode_name(T());
    // Input quantities are left out: their values are handed to the model, not computed by it.
    for (size_t q = 0; q < mi.quantities.size(); ++q) {
        if (mi.quantities[q].role == InterfaceQuantity::Role::Input)
            continue;
        if (close(recomputed.quantities[q], evaluated.quantities[q], kRoundings, kTiny))
            continue;
        findings.add("recomputed " + mode + std::to_string(q),
                     "the end-of-computation callback leaves quantity " + mi.quantities[q].name + " at " +
                         number_text(recomputed.quantities[q]) + " in " + mode + " at " + where +
                         ", but the evaluation at the same point gives " + number_text(evaluated.quantities[q]));
    }
    // The pin's own field is tested apart from the quantities, against the flow the evaluation
    // handed over, since the quantities can be right while the field is stale.
    for (size_t p = 0; p < mi.pins.size(); ++p) {
        if (close(recomputed.pin_fields[p], evaluated.flows[p], kRoundings, kTiny))
            continue;
        findings.add("pin field " + mode + std::to_string(p),
                     "after the end-of-computation callback the flow field of pin " + mi.pins[p].name +
                         " (what a run prints as its flow) is " + number_text(recomputed.pin_fields[p]) + " in " +
                         mode + " at " + where + ", but the evaluation handed over " + number_text(evaluated.flows[p]));
    }
}

// The template bodies are in this source file, so other files can link only to the types
// instantiated here. A further value type needs its own lines here and a mode_name overload.
template void check_quantities(const CheckBench &, const std::vector<double> &, const RealSample &, const std::string &,
                               Findings &);
template void check_quantities(const CheckBench &, const std::vector<cd> &, const AcSample &, const std::string &,
                               Findings &);
template void check_recomputed(const CheckBench &, const RealSample &, const Recomputed<double> &, const std::string &,
                               Findings &);
template void check_recomputed(const CheckBench &, const AcSample &, const Recomputed<cd> &, const std::string &,
                               Findings &);

} // namespace ams
