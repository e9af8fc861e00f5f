// Building a circuit from a netlist: nodes and unknowns, element checks,
// plug-in loading and binding, elaboration, the DC-path check and the
// matrix pattern.
#include "engine/circuit.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <numeric>
#include <optional>
#include <set>

#include "plugins/elaborate.h"
#include "engine/simulator.h"
#include "engine/waveforms.h"

namespace ams {

Circuit::~Circuit()
{
    // Callbacks and records go before the plug-ins that own the code
    // (members are destroyed in reverse order, `models` last).
    end_computed.clear();
    instances.clear();
    for (void *block : allocations)
        std::free(block);
}

IndependentSource *Circuit::find_source(const std::string &name)
{
    for (IndependentSource &s : sources)
        if (same_name(s.name, name))
            return &s;
    return nullptr;
}

std::string located(const SourceLocation &where, const std::string &message)
{
    if (where.line <= 0)
        return message;
    return (where.file.empty() ? std::string("<netlist>") : where.file) + ":" + std::to_string(where.line) + ":" +
           std::to_string(where.column) + ": " + message;
}

std::string lower_case(std::string s)
{
    for (char &ch : s)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}

bool same_name(const std::string &a, const std::string &b) { return lower_case(a) == lower_case(b); }

namespace {

bool is_ground(const std::string &lower_name) { return lower_name == "0" || lower_name == "gnd"; }

std::string element_kind(char type)
{
    switch (type) {
    case 'R': return "resistor";
    case 'C': return "capacitor";
    case 'L': return "inductor";
    case 'V': return "voltage source";
    case 'I': return "current source";
    case 'G': return "VCCS";
    case 'N': return "model instance";
    }
    return "element";
}

// Smallest union-find, for the DC-path check.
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

class Builder {
public:
    Builder(const Netlist &netlist, const std::vector<std::string> &search_path, Circuit &c)
        : nl_(netlist), search_path_(search_path), c_(c)
    {
    }

    Status build()
    {
        c_.title = nl_.title;
        c_.node_names.push_back("0");
        first_use_.push_back(nullptr);
        std::set<std::string> names;
        for (const Element &e : nl_.elements) {
            if (Status s = check_element(e, names); !s)
                return s;
        }
        for (const Element &e : nl_.elements)
            if (Status s = register_nodes(e); !s)
                return s;
        number_unknowns();
        for (const Element &e : nl_.elements)
            if (Status s = add_element(e); !s)
                return s;

        c_.node_records = std::make_unique<NodeRecords>(c_.node_names.size());
        for (size_t i = 0; i < c_.instances.size(); ++i)
            if (Status s = make_records(*c_.instances[i], i); !s)
                return s;
        for (size_t i = 0; i < c_.instances.size(); ++i)
            if (Status s = elaborate_instance(c_, static_cast<int>(i)); !s)
                return s;
        if (Status s = check_dc_paths(); !s)
            return s;
        build_pattern();
        std::vector<std::string> labels;
        for (const Unknown &u : c_.unknowns)
            labels.push_back(u.label);
        c_.lu = std::make_unique<SparseLu>(c_.pattern, labels);
        return ok_status();
    }

private:
    Error error(const Element &e, const std::string &message) const
    {
        return Error{located(e.where, e.name + ": " + message)};
    }

    Status check_element(const Element &e, std::set<std::string> &names)
    {
        if (e.name.empty())
            return Error{located(e.where, "element without a name")};
        if (e.type == 0 || std::string("RCLVIGN").find(e.type) == std::string::npos)
            return error(e, "unknown element type");
        if (!names.insert(lower_case(e.name)).second)
            return error(e, "element name used twice");
        const size_t want = e.type == 'G' ? 4 : 2;
        if (e.type != 'N' && e.nodes.size() != want)
            return error(e, "a " + element_kind(e.type) + " takes " + std::to_string(want) + " nodes, got " +
                                std::to_string(e.nodes.size()));
        if (!std::isfinite(e.value))
            return error(e, "value must be a finite number");
        if (e.type == 'R' && e.value == 0.0)
            return error(e, "resistance must be nonzero");
        if (e.has_ic && !std::isfinite(e.ic))
            return error(e, "IC must be a finite number");
        if (e.type == 'V' || e.type == 'I') {
            if (e.has_ac && !(std::isfinite(e.ac_mag) && std::isfinite(e.ac_phase_deg)))
                return error(e, "AC magnitude and phase must be finite numbers");
            const std::string problem = waveform_problem(e.wave);
            if (!problem.empty())
                return error(e, problem);
        }
        return ok_status();
    }

    int node_id(const std::string &name, const SourceLocation &where)
    {
        const std::string n = lower_case(name);
        if (is_ground(n))
            return 0;
        auto it = ids_.find(n);
        if (it != ids_.end())
            return it->second;
        const int id = static_cast<int>(c_.node_names.size());
        ids_.emplace(n, id);
        c_.node_names.push_back(n);
        first_use_.push_back(&where);
        return id;
    }

    Expected<LoadedModel *> model(const Element &e)
    {
        const std::string key = lower_case(e.model);
        if (auto it = models_.find(key); it != models_.end())
            return it->second;
        if (e.model.empty())
            return error(e, "model instance without a model name");
        auto so = find_plugin(e.model, search_path_);
        if (!so)
            return error(e, so.error().message);
        auto plugin = load_plugin(*so);
        if (!plugin)
            return error(e, plugin.error().message);
        auto mi = read_model_interface((*plugin)->interface_path());
        if (!mi)
            return error(e, mi.error().message);
        if (!mi->model.empty() && !same_name(mi->model, (*plugin)->model()))
            return error(e, "model interface file " + (*plugin)->interface_path() + " describes model '" +
                                mi->model + "', not '" + (*plugin)->model() + "'");
        auto loaded = std::make_unique<LoadedModel>();
        loaded->plugin = std::move(*plugin);
        loaded->interface = std::move(*mi);
        LoadedModel *raw = loaded.get();
        c_.models.push_back(std::move(loaded));
        models_.emplace(key, raw);
        return raw;
    }

    Status register_nodes(const Element &e)
    {
        if (e.type == 'N') {
            auto m = model(e);
            if (!m)
                return m.error();
            const size_t pins = (*m)->interface.pins.size();
            if (e.nodes.size() != pins)
                return error(e, "model " + (*m)->plugin->model() + " has " + std::to_string(pins) + " pins, got " +
                                    std::to_string(e.nodes.size()) + " nodes");
            for (const InputBinding &b : e.inputs) {
                if (b.constant)
                    continue;
                if (b.node_plus.empty())
                    return error(e, "input '" + b.quantity + "' is bound to V() without a node");
                node_id(b.node_plus, e.where);
                if (!b.node_minus.empty())
                    node_id(b.node_minus, e.where);
            }
        }
        for (const std::string &n : e.nodes)
            node_id(n, e.where);
        return ok_status();
    }

    void number_unknowns()
    {
        c_.node_unknown.assign(c_.node_names.size(), kGround);
        for (size_t id = 1; id < c_.node_names.size(); ++id) {
            c_.node_unknown[id] = static_cast<int>(c_.unknowns.size());
            c_.unknowns.push_back(Unknown{"node " + c_.node_names[id], false});
        }
    }

    int unknown_of(const std::string &node) { return c_.node_unknown[ids_lookup(node)]; }
    int ids_lookup(const std::string &node)
    {
        const std::string n = lower_case(node);
        return is_ground(n) ? 0 : ids_.at(n);
    }

    int new_branch(const std::string &name)
    {
        c_.unknowns.push_back(Unknown{"current of " + name, true});
        return static_cast<int>(c_.unknowns.size()) - 1;
    }

    Status add_element(const Element &e)
    {
        const int a = e.nodes.size() > 0 ? unknown_of(e.nodes[0]) : kGround;
        const int b = e.nodes.size() > 1 ? unknown_of(e.nodes[1]) : kGround;
        switch (e.type) {
        case 'R':
            c_.resistors.push_back(Resistor{e.name, a, b, 1.0 / e.value, {}});
            break;
        case 'C':
            c_.capacitors.push_back(Capacitor{e.name, a, b, e.value, e.has_ic ? e.ic : 0.0, {}});
            break;
        case 'L':
            c_.inductors.push_back(Inductor{e.name, a, b, new_branch(e.name), e.value, e.has_ic ? e.ic : 0.0, {}});
            break;
        case 'G':
            c_.vccs.push_back(Vccs{e.name, a, b, unknown_of(e.nodes[2]), unknown_of(e.nodes[3]), e.value, {}});
            break;
        case 'V':
        case 'I': {
            IndependentSource s;
            s.type = e.type;
            s.name = e.name;
            s.a = a;
            s.b = b;
            s.branch = e.type == 'V' ? new_branch(e.name) : kGround;
            s.dc = e.dc_given ? e.value : waveform_value(e.wave, e.value, 0.0, TranTiming{});
            s.wave = e.wave;
            s.ac = e.has_ac ? std::polar(e.ac_mag, e.ac_phase_deg * (3.14159265358979323846 / 180.0))
                            : std::complex<double>(0.0);
            s.where = e.where;
            c_.sources.push_back(s);
            break;
        }
        case 'N':
            return add_instance(e);
        }
        return ok_status();
    }

    // Sorts name=value pairs into generics and constant inputs, and checks
    // that every generic and input ends up with a value.
    Status add_instance(const Element &e)
    {
        LoadedModel *m = models_.at(lower_case(e.model));
        const ModelInterface &mi = m->interface;
        const std::string model_name = m->plugin->model();
        auto pi = std::make_unique<PluginInstance>();
        pi->name = e.name;
        pi->where = e.where;
        pi->model = m;
        for (const std::string &n : e.nodes) {
            pi->pin_node.push_back(ids_lookup(n));
            pi->pin_unknown.push_back(unknown_of(n));
        }

        std::vector<std::optional<double>> generic(mi.generics.size());
        for (size_t g = 0; g < mi.generics.size(); ++g)
            generic[g] = mi.generics[g].default_value;
        std::vector<bool> generic_given(mi.generics.size(), false);
        const std::vector<int> input_q = mi.inputs();
        std::vector<std::optional<InputBindingResolved>> bound(input_q.size());

        auto input_slot = [&](const std::string &qname) -> int {
            const int q = mi.find_quantity(lower_case(qname));
            for (size_t j = 0; j < input_q.size(); ++j)
                if (input_q[j] == q)
                    return static_cast<int>(j);
            return -1;
        };
        auto bind = [&](const std::string &qname, const InputBindingResolved &r) -> Status {
            const int j = input_slot(qname);
            if (j < 0) {
                if (mi.find_quantity(lower_case(qname)) >= 0)
                    return error(e, "'" + qname + "' is not an input quantity of " + model_name);
                return error(e, "model " + model_name + " has no input quantity '" + qname + "'");
            }
            if (bound[j])
                return error(e, "input '" + qname + "' bound twice");
            bound[j] = r;
            bound[j]->quantity = input_q[j];
            return ok_status();
        };

        for (const auto &[name, value] : e.generics) {
            const int g = mi.find_generic(lower_case(name));
            if (!std::isfinite(value))
                return error(e, "'" + name + "' must be a finite number");
            if (g >= 0) {
                if (generic_given[g])
                    return error(e, "generic '" + name + "' given twice");
                generic_given[g] = true;
                generic[g] = value;
                continue;
            }
            if (input_slot(name) >= 0) {
                InputBindingResolved r;
                r.constant = true;
                r.value = value;
                if (Status s = bind(name, r); !s)
                    return s;
                continue;
            }
            std::string known;
            for (const InterfaceGeneric &ig : mi.generics)
                known += (known.empty() ? "" : ", ") + ig.name;
            return error(e, "unknown generic '" + name + "' for model " + model_name +
                                (known.empty() ? " (it has none)" : " (it has " + known + ")"));
        }
        for (const InputBinding &b : e.inputs) {
            InputBindingResolved r;
            r.constant = b.constant;
            r.value = b.value;
            if (!b.constant) {
                r.plus = unknown_of(b.node_plus);
                r.minus = b.node_minus.empty() ? kGround : unknown_of(b.node_minus);
            } else if (!std::isfinite(b.value)) {
                return error(e, "input '" + b.quantity + "' must be a finite number");
            }
            if (Status s = bind(b.quantity, r); !s)
                return s;
        }

        for (size_t g = 0; g < generic.size(); ++g)
            if (!generic[g])
                return error(e, "missing generic '" + mi.generics[g].name + "' of model " + model_name);
        for (size_t j = 0; j < bound.size(); ++j) {
            if (!bound[j])
                return error(e, "input quantity '" + mi.quantities[input_q[j]].name + "' of model " + model_name +
                                    " is not bound (" + mi.quantities[input_q[j]].name + "=V(node) or a value)");
            pi->inputs.push_back(*bound[j]);
        }
        generic_values_.push_back({});
        for (const auto &v : generic)
            generic_values_.back().push_back(*v);
        c_.instances.push_back(std::move(pi));
        return ok_status();
    }

    Status make_records(PluginInstance &pi, size_t index)
    {
        std::vector<ams_node *> pin_nodes;
        for (int id : pi.pin_node)
            pin_nodes.push_back(c_.node_records->node(static_cast<size_t>(id)));
        pi.records = std::make_unique<InstanceRecords>(pi.model->interface, pin_nodes, generic_values_[index]);
        pi.pin_flow.assign(pi.pin_node.size(), 0.0);
        pi.pin_flow_ac.assign(pi.pin_node.size(), 0.0);
        return ok_status();
    }

    // Every node needs a DC path to ground, or the DC matrix is singular.
    // Resistors, inductors and voltage sources conduct at DC, and so does a
    // plug-in between two pins where its flow at one depends on the other's
    // value; capacitors, current sources, VCCS outputs and plug-in pins with
    // input columns only do not.
    Status check_dc_paths()
    {
        Components comp(c_.node_names.size());
        for (const Element &e : nl_.elements)
            if (e.type == 'R' || e.type == 'L' || e.type == 'V')
                comp.join(ids_lookup(e.nodes[0]), ids_lookup(e.nodes[1]));
        for (const auto &pi : c_.instances)
            for (const JacobianLocation &loc : pi->locations)
                if (loc.column_pin >= 0)
                    comp.join(pi->pin_node[loc.pin], pi->pin_node[loc.column_pin]);
        for (size_t id = 1; id < c_.node_names.size(); ++id)
            if (comp.find(static_cast<int>(id)) != comp.find(0))
                return Error{located(*first_use_[id], "node " + c_.node_names[id] + " has no DC path to ground")};
        return ok_status();
    }

    void build_pattern()
    {
        SparsePattern &p = c_.pattern;
        p = SparsePattern(c_.size());
        auto add4 = [&](int r0, int c0, int r1, int c1, int r2, int c2, int r3, int c3) {
            p.add(r0, c0);
            p.add(r1, c1);
            p.add(r2, c2);
            p.add(r3, c3);
        };
        for (const Resistor &r : c_.resistors)
            add4(r.a, r.a, r.a, r.b, r.b, r.a, r.b, r.b);
        for (const Capacitor &k : c_.capacitors)
            add4(k.a, k.a, k.a, k.b, k.b, k.a, k.b, k.b);
        for (const Inductor &l : c_.inductors) {
            add4(l.a, l.branch, l.b, l.branch, l.branch, l.a, l.branch, l.b);
            p.add(l.branch, l.branch);
        }
        for (const Vccs &g : c_.vccs)
            add4(g.a, g.cp, g.a, g.cn, g.b, g.cp, g.b, g.cn);
        for (const IndependentSource &s : c_.sources)
            if (s.type == 'V')
                add4(s.a, s.branch, s.b, s.branch, s.branch, s.a, s.branch, s.b);
        for (auto &pi : c_.instances)
            for (const JacobianLocation &loc : pi->locations)
                for (int k = 0; k < loc.ncols; ++k)
                    p.add(loc.row, loc.col[k]);
        p.finalize();

        auto pos4 = [&](int out[4], int r0, int c0, int r1, int c1, int r2, int c2, int r3, int c3) {
            out[0] = p.position(r0, c0);
            out[1] = p.position(r1, c1);
            out[2] = p.position(r2, c2);
            out[3] = p.position(r3, c3);
        };
        for (Resistor &r : c_.resistors)
            pos4(r.pos, r.a, r.a, r.a, r.b, r.b, r.a, r.b, r.b);
        for (Capacitor &k : c_.capacitors)
            pos4(k.pos, k.a, k.a, k.a, k.b, k.b, k.a, k.b, k.b);
        for (Inductor &l : c_.inductors) {
            pos4(l.pos, l.a, l.branch, l.b, l.branch, l.branch, l.a, l.branch, l.b);
            l.pos[4] = p.position(l.branch, l.branch);
        }
        for (Vccs &g : c_.vccs)
            pos4(g.pos, g.a, g.cp, g.a, g.cn, g.b, g.cp, g.b, g.cn);
        for (IndependentSource &s : c_.sources)
            if (s.type == 'V')
                pos4(s.pos, s.a, s.branch, s.b, s.branch, s.branch, s.a, s.branch, s.b);
        for (auto &pi : c_.instances)
            for (JacobianLocation &loc : pi->locations)
                for (int k = 0; k < loc.ncols; ++k)
                    loc.pos[k] = p.position(loc.row, loc.col[k]);
    }

    const Netlist &nl_;
    const std::vector<std::string> &search_path_;
    Circuit &c_;
    std::map<std::string, int> ids_;
    std::vector<const SourceLocation *> first_use_; // per node id
    std::map<std::string, LoadedModel *> models_;   // by lower-case model name
    std::vector<std::vector<double>> generic_values_; // per instance
};

} // namespace

Expected<CircuitPtr> build_circuit(const Netlist &netlist, const std::vector<std::string> &search_path)
{
    CircuitPtr c(new Circuit);
    Builder builder(netlist, search_path, *c);
    if (Status s = builder.build(); !s)
        return s.error();
    return c;
}

} // namespace ams
