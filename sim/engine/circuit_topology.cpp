#include "engine/circuit_topology.h"

#include <algorithm>
#include <numeric>

namespace ams {

namespace {

// Smallest union-find.
struct Components {
    std::vector<int> parent;
    explicit Components(size_t n) : parent(n) { std::iota(parent.begin(), parent.end(), 0); }
    int find(int i)
    {
        while (parent[i] != i)
            i = parent[i] = parent[parent[i]];
        return i;
    }
    void join(int a, int b) { parent[find(a)] = find(b); }
};

// Resistors, inductors and the voltage-defining sources conduct at DC;
// capacitors, current sources, the controlled current sources and plug-in
// pins (whose Jacobian has input columns only) do not.
// A behavioural source conducts when it defines a voltage or when its
// current reads the voltage of one of its own nodes.
bool conducts_at_dc(const Element &e)
{
    if (e.type == 'B')
        return e.behavioural->voltage || reads_own_nodes(e);
    return e.type == 'R' || e.type == 'L' || e.type == 'V' || e.type == 'E' || e.type == 'H';
}

// Two-terminal elements and the output side of the controlled sources: the
// nodes they join belong to one network.
bool joins_its_terminals(char type) { return type != 'N'; }

} // namespace

Status check_bound_nodes(const Netlist &netlist, const NodeTable &nodes)
{
    for (const Element &e : netlist.elements) {
        for (const InputBinding &b : e.plugin->inputs) {
            if (b.constant)
                continue;
            const struct {
                const std::string &node;
                const SourceLocation &where;
            } sensed[] = {{b.node_plus, b.node_plus_where}, {b.node_minus, b.node_minus_where}};
            for (const auto &s : sensed) {
                if (s.node.empty() || nodes.is_terminal(nodes.find(s.node)))
                    continue;
                return Error{located(s.where.line > 0 ? s.where : e.where,
                                     e.name + ": unknown node '" + lower_case(s.node) + "'" + reached_through(e))};
            }
        }
    }
    return ok_status();
}

Status check_dc_paths(const Netlist &netlist, const Circuit &c, const NodeTable &nodes)
{
    // A transient with uic solves no operating point, so it needs no path;
    // a deck that runs nothing else is checked by its transients alone.
    auto uic_tran = [](const Analysis &a) { return a.kind == Analysis::Kind::Tran && a.uic; };
    if (!netlist.analyses.empty() && std::all_of(netlist.analyses.begin(), netlist.analyses.end(), uic_tran))
        return ok_status();
    const bool has_tran = std::any_of(netlist.analyses.begin(), netlist.analyses.end(),
                                      [](const Analysis &a) { return a.kind == Analysis::Kind::Tran; });
    Components comp(c.node_names.size());
    for (size_t k = 0; k < netlist.elements.size(); ++k)
        if (conducts_at_dc(netlist.elements[k]))
            comp.join(nodes.ends(k)[0], nodes.ends(k)[1]);
    // A plug-in whose flow at one pin depends on another pin's value
    // conducts between the two.
    for (const auto &pi : c.instances)
        for (const JacobianLocation &loc : pi->locations)
            if (loc.column_pin >= 0)
                comp.join(pi->pin_node[static_cast<size_t>(loc.pin)],
                          pi->pin_node[static_cast<size_t>(loc.column_pin)]);
    for (size_t id = 1; id < c.node_names.size(); ++id)
        if (comp.find(static_cast<int>(id)) != comp.find(0))
            return Error{located(nodes.first_use(static_cast<int>(id)),
                                 "node " + c.node_names[id] + " has no DC path to ground" +
                                     (has_tran ? std::string(" (a transient needs one, or uic, which solves no "
                                                             "operating point)")
                                               : std::string()))};
    return ok_status();
}

Status check_pin_natures(const Circuit &c)
{
    struct FirstPin {
        const PluginInstance *instance = nullptr;
        size_t pin = 0;
    };
    std::vector<FirstPin> first(c.node_names.size());
    for (const auto &pi : c.instances) {
        const ModelInterface &mi = pi->model->interface;
        for (size_t p = 0; p < pi->pin_node.size(); ++p) {
            const int id = pi->pin_node[p];
            if (id <= 0)
                continue; // ground is every nature's reference
            FirstPin &seen = first[static_cast<size_t>(id)];
            if (!seen.instance) {
                seen = {pi.get(), p};
                continue;
            }
            const InterfacePin &other = seen.instance->model->interface.pins[seen.pin];
            if (other.nature == mi.pins[p].nature)
                continue;
            return Error{located(pi->where, "node " + c.node_names[static_cast<size_t>(id)] +
                                                " joins pins of different natures: " + seen.instance->name + "." +
                                                other.name + " (" + other.nature + ") and " + pi->name + "." +
                                                mi.pins[p].name + " (" + mi.pins[p].nature + ")")};
        }
    }
    return ok_status();
}

void assign_natures(const Netlist &netlist, Circuit &c, const NodeTable &nodes)
{
    const size_t n = c.node_names.size();
    Components comp(n);
    for (size_t k = 0; k < netlist.elements.size(); ++k) {
        if (!joins_its_terminals(netlist.elements[k].type))
            continue;
        const int a = nodes.ends(k)[0], b = nodes.ends(k)[1];
        if (a > 0 && b > 0)
            comp.join(a, b);
    }
    // Per network: has it a thermal pin, has it a pin of another nature.
    std::vector<bool> thermal(n, false), other(n, false);
    for (const auto &pi : c.instances) {
        const ModelInterface &mi = pi->model->interface;
        for (size_t p = 0; p < pi->pin_node.size(); ++p) {
            const int id = pi->pin_node[p];
            if (id <= 0)
                continue;
            const int root = comp.find(id);
            (same_name(mi.pins[p].nature, "thermal") ? thermal : other)[static_cast<size_t>(root)] = true;
        }
    }
    c.node_nature.assign(n, Nature::Electrical);
    for (size_t id = 1; id < n; ++id) {
        const size_t root = static_cast<size_t>(comp.find(static_cast<int>(id)));
        if (thermal[root] && !other[root])
            c.node_nature[id] = Nature::Thermal;
    }
}

} // namespace ams
