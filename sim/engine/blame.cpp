/*
 * Picks one element out of a stamp log and turns it into an error that carries the element's
 * netlist location, its name, the point label and the affected equation. Both searches skip log
 * entries with a negative element and hand their choice to the same helper, which adds the
 * check-model hint for type N. They return nothing when no logged entry fits, so a caller still
 * needs a message of its own.
 */
#include "engine/blame.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

namespace ams {

namespace {

std::string row_label(const Circuit &c, int row) { return c.label(row); }

Error at_element(const Circuit &c, const std::string &point, int element, const std::string &message)
{
    const ElementRef &e = c.elements[static_cast<size_t>(element)];
    return Error{
        located(e.where, e.name + ": " + message + " (" + point + ")" + (e.type == 'N' ? check_model_hint(c) : ""))};
}

} // namespace

std::string check_model_hint(const Circuit &c)
{
    std::vector<std::string> models;
    for (const auto &pi : c.instances) {
        const std::string &name = pi->model->plugin->model();
        if (std::find(models.begin(), models.end(), name) == models.end())
            models.push_back(name);
    }
    if (models.empty())
        return {};
    std::string commands;
    // Each name after the first closes the previous backtick pair, and the return closes the last:
    // models p and q give `ams-host check-model p`, `ams-host check-model q`.
    for (const std::string &m : models)
        commands += (commands.empty() ? "`ams-host check-model " : "`, `ams-host check-model ") + m;
    return "; if a model's Jacobian or flows are wrong, " + commands + "` shows it";
}

std::optional<Error> blame_non_finite(const Circuit &c, const std::string &point, const StampLog &log, bool in_matrix,
                                      int slot, const std::string &what)
{
    const std::vector<StampLog::Entry> &entries = in_matrix ? log.matrix : log.rhs;
    for (const StampLog::Entry &e : entries) {
        // Only a contribution that is itself non-finite counts. Finite ones whose sum overflows
        // leave nobody to blame, and the function returns nullopt.
        if (e.slot != slot || std::isfinite(e.magnitude) || e.element < 0)
            continue;
        const int row = in_matrix ? c.pattern.row_index()[static_cast<size_t>(slot)] : slot;
        return at_element(c, point, e.element, what + " in the equation of " + row_label(c, row));
    }
    return std::nullopt;
}

std::optional<Error> blame_out_of_scale(const Circuit &c, const std::string &point, const StampLog &log,
                                        const std::vector<double> &magnitudes, const std::string &complaint)
{
    std::vector<double> nonzero;
    int largest = -1;
    for (size_t k = 0; k < magnitudes.size(); ++k) {
        // Written as a negation so that NaN is dropped along with zeros; structural zeros would
        // otherwise pull the median down.
        if (!(magnitudes[k] > 0.0))
            continue;
        nonzero.push_back(magnitudes[k]);
        if (largest < 0 || magnitudes[k] > magnitudes[static_cast<size_t>(largest)])
            largest = static_cast<int>(k);
    }
    if (largest < 0)
        return std::nullopt;
    auto middle = nonzero.begin() + static_cast<std::ptrdiff_t>(nonzero.size() / 2);
    // With an even count this is the upper of the two middle values, so a matrix with only two
    // nonzeros compares the largest with itself and blames nobody.
    std::nth_element(nonzero.begin(), middle, nonzero.end());
    const double top = magnitudes[static_cast<size_t>(largest)];
    // With a median of 1, a top entry of 1e17 passes (1e17 * 2.2e-16 is about 22), while 1e15
    // gives 0.22 and is left alone.
    if (!(top * DBL_EPSILON > *middle))
        return std::nullopt;
    // The biggest contribution to that entry is the element to blame.
    const StampLog::Entry *culprit = nullptr;
    for (const StampLog::Entry &e : log.matrix)
        if (e.slot == largest && e.element >= 0 && (!culprit || e.magnitude > culprit->magnitude))
            culprit = &e;
    // An entry the element made only part of (a held node's stiff diagonal)
    // is not its doing.
    if (!culprit || culprit->magnitude * 2.0 < top)
        return std::nullopt;
    char value[32];
    std::snprintf(value, sizeof value, "%.6g", culprit->magnitude);
    const int row = c.pattern.row_index()[static_cast<size_t>(largest)];
    return at_element(c, point, culprit->element,
                      complaint + ": its entry of size " + value + " in the equation of " + row_label(c, row) +
                          " is out of scale with the rest of the matrix");
}

} // namespace ams
