/*
 * Numbers the signals of a circuit and answers, for one number, its name and unit, where its value
 * is read, and whether a given text names it. Nodes other than ground come first, then branch
 * currents, then each plug-in instance's quantities followed by its pin flows. The three queries
 * peel off these ranges in the same order, so a change of layout must be made in all of them.
 * Branch entries point at names held in the circuit's elements, which must therefore stay in
 * place.
 */
#include "engine/signal_catalogue.h"

#include <algorithm>

namespace ams {

namespace {

const char *through_unit(Nature n) { return n == Nature::Thermal ? "W" : "A"; }

// The units of a plug-in's pin, from the nature its interface file gives it.
std::string pin_unit(const InterfacePin &pin, bool through)
{
    if (same_name(pin.nature, "thermal"))
        return through ? "W" : "K";
    if (same_name(pin.nature, "electrical"))
        return through ? "A" : "V";
    // Any other nature leaves the signal without a unit.
    return "";
}

// Whether `lower_key` is lead + name + tail with name matched regardless
// of case (lead and tail lower-case).
bool wraps(const std::string &lower_key, const char *lead, const std::string &name, const char *tail)
{
    // The sizes are compared first, so the cuts below stay in range and lead, name and tail cannot
    // overlap: "v(out)" is 2 + 3 + 1 characters.
    const std::string_view key(lower_key), l(lead), t(tail);
    return key.size() == l.size() + name.size() + t.size() && key.substr(0, l.size()) == l &&
           key.substr(key.size() - t.size()) == t && same_name(key.substr(l.size(), name.size()), name);
}

} // namespace

const char *across_unit(Nature n) { return n == Nature::Thermal ? "K" : "V"; }

Nature pair_nature(const std::vector<Nature> &natures, int a, int b)
{
    // A negative index, as for ground, has no entry in natures and counts as not thermal; one
    // thermal end is enough to make the pair thermal.
    auto thermal = [&](int u) { return u >= 0 && natures[static_cast<size_t>(u)] == Nature::Thermal; };
    return thermal(a) || thermal(b) ? Nature::Thermal : Nature::Electrical;
}

SignalCatalogue::SignalCatalogue(const Circuit &c) : c_(c), nodes_(c.node_names.empty() ? 0 : c.node_names.size() - 1)
{
    // Indexed by unknown, not by node id. Unknowns that belong to no node keep the electrical
    // default.
    natures_.assign(static_cast<size_t>(c.size()), Nature::Electrical);
    for (size_t id = 1; id < c.node_unknown.size(); ++id)
        natures_[static_cast<size_t>(c.node_unknown[id])] = c.node_nature[id];

    for (const IndependentSource &s : c.sources)
        if (s.type == 'V')
            branches_.push_back({s.branch, &s.name, s.a, s.b});
    for (const Inductor &l : c.inductors)
        branches_.push_back({l.branch, &l.name, l.a, l.b});
    for (const Vcvs &e : c.vcvs)
        branches_.push_back({e.branch, &e.name, e.a, e.b});
    for (const Ccvs &h : c.ccvs)
        branches_.push_back({h.branch, &h.name, h.a, h.b});
    for (const BehaviouralSource &b : c.behavioural)
        if (b.voltage)
            branches_.push_back({b.branch, &b.name, b.a, b.b});
    // The entries were gathered by element kind; sorting makes the listing follow the order of the
    // unknowns.
    std::sort(branches_.begin(), branches_.end(),
              [](const Branch &x, const Branch &y) { return x.unknown < y.unknown; });

    for (size_t i = 0; i < c.instances.size(); ++i) {
        const ModelInterface &mi = c.instances[i]->model->interface;
        for (size_t q = 0; q < mi.quantities.size(); ++q)
            plugin_.push_back({static_cast<int>(i), static_cast<int>(q), false});
        for (size_t p = 0; p < mi.pins.size(); ++p)
            plugin_.push_back({static_cast<int>(i), static_cast<int>(p), true});
    }
}

Signal SignalCatalogue::signal(size_t k) const
{
    // Ground is skipped, hence k + 1. With 3 nodes and 2 branches, k = 4 is the second branch and
    // k = 5 the first plug-in signal.
    if (k < nodes_)
        return Signal{"V(" + c_.node_names[k + 1] + ")", across_unit(c_.node_nature[k + 1])};
    k -= nodes_;
    if (k < branches_.size()) {
        const Branch &br = branches_[k];
        return Signal{"I(" + *br.name + ")", through_unit(pair_nature(natures_, br.a, br.b))};
    }
    const PluginSignal &s = plugin_[k - branches_.size()];
    const PluginInstance &pi = *c_.instances[static_cast<size_t>(s.instance)];
    const ModelInterface &mi = pi.model->interface;
    if (s.flow) {
        const InterfacePin &pin = mi.pins[static_cast<size_t>(s.index)];
        return Signal{pi.name + ".flow(" + pin.name + ")", pin_unit(pin, true)};
    }
    const InterfaceQuantity &iq = mi.quantities[static_cast<size_t>(s.index)];
    // Only a quantity tied to a pin, and not an input, takes its unit from that pin's nature; the
    // rest get an empty one.
    const bool branch = iq.role != InterfaceQuantity::Role::Input && iq.plus_pin >= 0;
    return Signal{pi.name + "." + iq.name,
                  branch ? pin_unit(mi.pins[static_cast<size_t>(iq.plus_pin)],
                                    iq.role == InterfaceQuantity::Role::Through)
                         : std::string()};
}

SignalProbe SignalCatalogue::probe(size_t k) const
{
    if (k < nodes_)
        return {SignalProbe::Kind::Unknown, c_.node_unknown[k + 1], 0};
    k -= nodes_;
    if (k < branches_.size())
        return {SignalProbe::Kind::Unknown, branches_[k].unknown, 0};
    const PluginSignal &s = plugin_[k - branches_.size()];
    // The index counts pins for a flow and quantities otherwise, so it means nothing without the
    // kind.
    return {s.flow ? SignalProbe::Kind::PinFlow : SignalProbe::Kind::Quantity, s.index, s.instance};
}

bool SignalCatalogue::named(size_t k, const std::string &lower_key) const
{
    // Nodes and branches are matched in place without building the signal's text; plug-in signals
    // are spelled out and lowered. lower_key must already be lower-case.
    if (k < nodes_)
        return wraps(lower_key, "v(", c_.node_names[k + 1], ")");
    if (k - nodes_ < branches_.size())
        return wraps(lower_key, "i(", *branches_[k - nodes_].name, ")");
    return lower_case(signal(k).name) == lower_key;
}

} // namespace ams
