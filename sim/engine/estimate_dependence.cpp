/*
 * Collects, for one circuit, the unknowns read and the rows written by its plug-in instances and
 * behavioural sources, plus the rows of held nodes, then puts both lists in order once at the end.
 */
#include "engine/estimate_dependence.h"

#include <algorithm>

#include "engine/circuit.h"

namespace ams {

namespace {

void add(std::vector<int> &to, int unknown)
{
    // Ground has no row and no unknown, so it must not enter lists whose entries are used as
    // vector indices.
    if (unknown != kGround)
        to.push_back(unknown);
}

void sort_unique(std::vector<int> &v)
{
    // std::unique drops only equal neighbours, so the sort must come first: {5, 2, 5} becomes {2,
    // 5, 5}, then {2, 5}.
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
}

} // namespace

EstimateDependence estimate_dependence(const Circuit &c)
{
    EstimateDependence d;
    for (const auto &pi : c.instances) {
        // A plug-in sees its pins' nodes and its inputs' bindings; its flows
        // go to its pins' rows, its terms to their locations' rows.
        for (int u : pi->pin_unknown) {
            add(d.reads, u);
            add(d.rows, u);
        }
        for (const InputBindingResolved &in : pi->inputs) {
            add(d.reads, in.plus);
            add(d.reads, in.minus);
        }
        for (const JacobianLocation &loc : pi->locations) {
            add(d.rows, loc.row);
            for (int k = 0; k < loc.ncols; ++k)
                add(d.reads, loc.col[k]);
        }
    }
    for (const BehaviouralSource &b : c.behavioural) {
        for (int u : b.input_unknown)
            add(d.reads, u);
        for (int u : b.partial_unknown)
            add(d.reads, u);
        if (b.voltage) {
            add(d.rows, b.branch);
        } else {
            add(d.rows, b.a);
            add(d.rows, b.b);
        }
    }
    // A hold replaces its row with a fixed value and looks at no estimate, so it adds to rows
    // alone.
    for (const auto *holds : {&c.nodesets, &c.initial_conditions})
        for (const NodeHold &h : *holds)
            add(d.rows, h.unknown);
    sort_unique(d.reads);
    sort_unique(d.rows);
    return d;
}

} // namespace ams
