#include "engine/signals.h"

#include <algorithm>
#include <set>

namespace ams {

namespace {

// Units of the values at a node of each nature, and of what flows into it.
const char *across_unit(Nature n) { return n == Nature::Thermal ? "K" : "V"; }
const char *through_unit(Nature n) { return n == Nature::Thermal ? "W" : "A"; }

// Nature of each unknown's node; ground and branches count as electrical.
std::vector<Nature> unknown_natures(const Circuit &c)
{
    std::vector<Nature> out(static_cast<size_t>(c.size()), Nature::Electrical);
    for (size_t id = 1; id < c.node_unknown.size(); ++id)
        out[static_cast<size_t>(c.node_unknown[id])] = c.node_nature[id];
    return out;
}

// A branch or a node difference is thermal when one of its nodes is.
Nature pair_nature(const std::vector<Nature> &natures, int a, int b)
{
    auto thermal = [&](int u) { return u >= 0 && natures[static_cast<size_t>(u)] == Nature::Thermal; };
    return thermal(a) || thermal(b) ? Nature::Thermal : Nature::Electrical;
}

// The units of a plug-in's pin, from the nature its interface file gives it.
std::string pin_unit(const InterfacePin &pin, bool through)
{
    if (same_name(pin.nature, "thermal"))
        return through ? "W" : "K";
    if (same_name(pin.nature, "electrical"))
        return through ? "A" : "V";
    return "";
}

void all_signals(Circuit &c, SignalSet &set)
{
    auto add = [&](std::string name, std::string unit, SignalProbe probe) {
        set.signals.push_back(Signal{std::move(name), std::move(unit)});
        set.probes.push_back(probe);
    };
    for (size_t id = 1; id < c.node_names.size(); ++id)
        add("V(" + c.node_names[id] + ")", across_unit(c.node_nature[id]),
            {SignalProbe::Kind::Unknown, c.node_unknown[id], 0});

    const std::vector<Nature> natures = unknown_natures(c);
    // Branch currents in the order of their unknowns, i.e. of the netlist.
    struct Branch {
        int unknown;
        const std::string *name;
        int a, b;
    };
    std::vector<Branch> branches;
    for (const IndependentSource &s : c.sources)
        if (s.type == 'V')
            branches.push_back({s.branch, &s.name, s.a, s.b});
    for (const Inductor &l : c.inductors)
        branches.push_back({l.branch, &l.name, l.a, l.b});
    for (const Vcvs &e : c.vcvs)
        branches.push_back({e.branch, &e.name, e.a, e.b});
    for (const Ccvs &h : c.ccvs)
        branches.push_back({h.branch, &h.name, h.a, h.b});
    for (const BehaviouralSource &b : c.behavioural)
        if (b.voltage)
            branches.push_back({b.branch, &b.name, b.a, b.b});
    std::sort(branches.begin(), branches.end(), [](const Branch &x, const Branch &y) { return x.unknown < y.unknown; });
    for (const Branch &br : branches)
        add("I(" + *br.name + ")", through_unit(pair_nature(natures, br.a, br.b)),
            {SignalProbe::Kind::Unknown, br.unknown, 0});

    for (size_t i = 0; i < c.instances.size(); ++i) {
        const PluginInstance &pi = *c.instances[i];
        const ModelInterface &mi = pi.model->interface;
        for (size_t q = 0; q < mi.quantities.size(); ++q) {
            const InterfaceQuantity &iq = mi.quantities[q];
            const bool branch = iq.role != InterfaceQuantity::Role::Input && iq.plus_pin >= 0;
            add(pi.name + "." + iq.name,
                branch
                    ? pin_unit(mi.pins[static_cast<size_t>(iq.plus_pin)], iq.role == InterfaceQuantity::Role::Through)
                    : std::string(),
                {SignalProbe::Kind::Quantity, static_cast<int>(q), static_cast<int>(i)});
        }
        for (size_t p = 0; p < mi.pins.size(); ++p)
            add(pi.name + ".flow(" + mi.pins[p].name + ")", pin_unit(mi.pins[p], true),
                {SignalProbe::Kind::PinFlow, static_cast<int>(p), static_cast<int>(i)});
    }
}

bool is_ground_name(const std::string &node) { return node == "0" || node == "gnd"; }

// Unknown of a node voltage signal "v(node)", -1 for ground, -2 if no such node.
int node_unknown_of(const SignalSet &all, const std::string &node)
{
    if (is_ground_name(node))
        return -1;
    const std::string key = "v(" + node + ")";
    for (size_t k = 0; k < all.signals.size(); ++k)
        if (lower_case(all.signals[k].name) == key)
            return all.probes[k].index;
    return -2;
}

// "v(a,b)", spaces allowed around the nodes; false for anything else.
bool split_difference(const std::string &key, std::string &a, std::string &b)
{
    if (key.size() < 5 || key.compare(0, 2, "v(") != 0 || key.back() != ')')
        return false;
    const std::string inner = key.substr(2, key.size() - 3);
    const size_t comma = inner.find(',');
    if (comma == std::string::npos)
        return false;
    auto trim = [](std::string t) {
        const size_t first = t.find_first_not_of(' ');
        const size_t last = t.find_last_not_of(' ');
        return first == std::string::npos ? std::string() : t.substr(first, last - first + 1);
    };
    a = trim(inner.substr(0, comma));
    b = trim(inner.substr(comma + 1));
    return !a.empty() && !b.empty();
}

} // namespace

Expected<SignalSet> select_signals(Circuit &c, const std::vector<std::string> &outputs)
{
    SignalSet all;
    all_signals(c, all);
    if (outputs.empty())
        return all;
    SignalSet chosen;
    std::set<size_t> taken;
    for (const std::string &want : outputs) {
        const std::string key = lower_case(want);
        if (key == "v(0)" || key == "v(gnd)") {
            chosen.signals.push_back(Signal{want, "V"});
            chosen.probes.push_back({SignalProbe::Kind::Ground, 0, 0});
            continue;
        }
        std::string plus, minus;
        if (split_difference(key, plus, minus)) {
            const int a = node_unknown_of(all, plus);
            const int b = node_unknown_of(all, minus);
            if (a == -2 || b == -2)
                return Error{"unknown output signal '" + want + "': no node '" + (a == -2 ? plus : minus) + "'"};
            chosen.signals.push_back(
                Signal{"V(" + plus + "," + minus + ")", across_unit(pair_nature(unknown_natures(c), a, b))});
            SignalProbe probe{SignalProbe::Kind::Difference, a, 0};
            probe.minus = b;
            chosen.probes.push_back(probe);
            continue;
        }
        size_t k = 0;
        while (k < all.signals.size() && lower_case(all.signals[k].name) != key)
            ++k;
        if (k == all.signals.size())
            return Error{"unknown output signal '" + want + "'"};
        if (!taken.insert(k).second)
            continue;
        chosen.signals.push_back(all.signals[k]);
        chosen.probes.push_back(all.probes[k]);
    }
    return chosen;
}

namespace {

// A plug-in's own values in the analysis's number type.
double quantity_of(InstanceRecords &r, int q, double) { return r.quantity_value(q); }
std::complex<double> quantity_of(InstanceRecords &r, int q, std::complex<double>)
{
    const ac_complex v = r.quantity_ac_value(q);
    return {v.re, v.im};
}
double flow_of(InstanceRecords &r, int pin, double) { return r.terminal(pin)->flow; }
std::complex<double> flow_of(InstanceRecords &r, int pin, std::complex<double>)
{
    const ac_complex v = r.terminal(pin)->ac_flow;
    return {v.re, v.im};
}

template <class T>
void sample_row(Circuit &c, const SignalSet &set, const std::vector<T> &x, std::vector<T> &row)
{
    auto at = [&x](int u) { return u < 0 ? T() : x[u]; };
    row.clear();
    row.reserve(set.probes.size());
    for (const SignalProbe &p : set.probes) {
        switch (p.kind) {
        case SignalProbe::Kind::Unknown:
            row.push_back(x[p.index]);
            break;
        case SignalProbe::Kind::Ground:
            row.push_back(T());
            break;
        case SignalProbe::Kind::Difference:
            row.push_back(at(p.index) - at(p.minus));
            break;
        case SignalProbe::Kind::Quantity:
            row.push_back(quantity_of(*c.instances[p.instance]->records, p.index, T()));
            break;
        case SignalProbe::Kind::PinFlow:
            row.push_back(flow_of(*c.instances[p.instance]->records, p.index, T()));
            break;
        }
    }
}

} // namespace

std::vector<double> sample(Circuit &c, const SignalSet &set, const std::vector<double> &x)
{
    std::vector<double> row;
    sample_row(c, set, x, row);
    return row;
}

std::vector<std::complex<double>> sample(Circuit &c, const SignalSet &set, const std::vector<std::complex<double>> &x)
{
    std::vector<std::complex<double>> row;
    sample_row(c, set, x, row);
    return row;
}

void sample_into(Circuit &c, const SignalSet &set, const std::vector<double> &x, std::vector<double> &row)
{
    sample_row(c, set, x, row);
}

} // namespace ams
