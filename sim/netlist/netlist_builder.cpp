#include "netlist/netlist_builder.h"

#include <algorithm>
#include <cstring>

namespace ams {

std::string node_key(const std::string &written)
{
    std::string n = to_lower(written);
    return n == "gnd" ? "0" : n;
}

Status NetlistBuilder::add_element(Element e, const Token &name)
{
    if (netlist_.elements.size() >= kMaxElements)
        return error_at(name, "the deck expands to more than " + std::to_string(kMaxElements) + " elements");
    const std::string key = to_lower(e.name);
    if (element_index_.count(key))
        return error_at(name, "duplicate element name");
    element_index_[key] = netlist_.elements.size();
    netlist_.elements.push_back(std::move(e));
    return ok_status();
}

void NetlistBuilder::note_once(const std::string &key, const SourceLocation &where, const std::string &message)
{
    if (noted_.insert(key).second)
        netlist_.notes.push_back(note_at(where, message));
}

const Element *NetlistBuilder::find(const std::string &name) const
{
    auto it = element_index_.find(to_lower(name));
    return it == element_index_.end() ? nullptr : &netlist_.elements[it->second];
}

Expected<Netlist> NetlistBuilder::finish()
{
    Status s = resolve_sweeps_and_controls();
    if (!s)
        return s.error();
    s = resolve_nodes_and_signals();
    if (!s)
        return s.error();
    return std::move(netlist_);
}

// Names are stored with the element's own spelling, so a sweep of v1 and
// the source V1 meet.
Status NetlistBuilder::resolve_sweeps_and_controls()
{
    for (const SweptSource &swept : dc_sources_) {
        const Element *e = find(swept.token.text);
        if (!e)
            return error_at(swept.token, "unknown source in .dc");
        if (e->type != 'V' && e->type != 'I')
            return error_at(swept.token, ".dc sweeps a V or I source");
        Analysis &a = netlist_.analyses[swept.analysis];
        (swept.outer ? a.dc_source2 : a.dc_source) = e->name;
    }
    for (const Control &c : controls_) {
        const Element *e = find(c.flat_name);
        if (!e || e->type != 'V')
            return error_at(c.token, "controlling source is no voltage source");
        netlist_.elements[c.element].control = e->name;
    }
    return ok_status();
}

Status NetlistBuilder::resolve_nodes_and_signals()
{
    std::set<std::string> nodes{"0"};
    for (const Element &e : netlist_.elements) {
        nodes.insert(e.nodes.begin(), e.nodes.end());
        for (const InputBinding &b : e.inputs) {
            nodes.insert(b.node_plus);
            if (!b.node_minus.empty())
                nodes.insert(b.node_minus);
        }
    }
    for (const Token &t : node_values_)
        if (!nodes.count(node_key(t.text)))
            return error_at(t, "unknown node");
    std::set<std::string> seen;
    for (const PendingSignal &p : signals_) {
        Expected<std::string> name = signal_name(p, nodes);
        if (!name)
            return name.error();
        if (seen.insert(*name).second)
            netlist_.outputs.push_back(*name);
    }
    for (const PendingMeasurement &m : measurements_) {
        Measurement &made = netlist_.measurements[m.index];
        for (size_t k = 0; k < m.signals.size(); ++k) {
            Expected<std::string> name = signal_name(m.signals[k], nodes);
            if (!name)
                return name.error();
            made.signals[k].name = *name;
        }
        const bool runs = std::any_of(netlist_.analyses.begin(), netlist_.analyses.end(),
                                      [&](const Analysis &a) { return a.kind == made.analysis; });
        if (!runs) {
            const char *kind = made.analysis == Analysis::Kind::Tran ? ".tran"
                               : made.analysis == Analysis::Kind::Ac ? ".ac"
                                                                     : ".dc";
            netlist_.notes.push_back(note_at(made.where, "measurement " + made.name +
                                                             " is not made: the deck has no " + kind + " analysis"));
        }
    }
    return ok_status();
}

Expected<std::string> NetlistBuilder::signal_name(const PendingSignal &p, const std::set<std::string> &nodes) const
{
    if (p.kind == 'v') {
        std::string name = "V(";
        for (size_t k = 0; k < p.refs.size(); ++k) {
            const std::string node = node_key(p.refs[k].text);
            if (!nodes.count(node))
                return error_at(p.refs[k], "unknown node");
            name += (k ? "," : "") + node;
        }
        return name + ")";
    }
    const Element *e = find(p.kind == 'i' ? p.refs[0].text : p.instance);
    const char type = e ? e->type : 0;
    const bool fits = p.kind == 'i' ? type != 0 && std::strchr("VEHL", type) != nullptr : type == 'N';
    if (!fits)
        return error_at(p.refs[0], p.kind == 'i' ? "I() takes a V, E or H source or an inductor"
                                                 : "no plug-in instance of that name");
    return p.kind == 'i'   ? "I(" + e->name + ")"
           : p.kind == 'q' ? e->name + "." + p.member
                           : e->name + ".flow(" + p.member + ")";
}

Status NetlistBuilder::add_measurement(Measurement m, std::vector<PendingSignal> signals, const Token &name)
{
    if (!measurement_names_.insert(to_lower(m.name)).second)
        return error_at(name, "duplicate measurement name");
    m.signals.resize(signals.size());
    measurements_.push_back({netlist_.measurements.size(), std::move(signals)});
    netlist_.measurements.push_back(std::move(m));
    return ok_status();
}

} // namespace ams
