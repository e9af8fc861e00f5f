/*
 * Turns the plug-in elements of a netlist into circuit instances, in stages that depend on each
 * other. A model is loaded with its interface file and cached under its lower-case name; adding an
 * instance looks that cache up, sorts the given values into generics and inputs, and appends the
 * result to the circuit. A last pass builds the records from the generic values kept aside,
 * matched to instances by position. The circuit owns the loaded models, while the cache holds
 * plain pointers to them. Mistakes in the netlist come back as element errors, stopping at the
 * first one found.
 */
#include "engine/instance_binding.h"

#include <cmath>
#include <optional>

#include "plugins/model_interface.h"
#include "plugins/plugin_loader.h"

namespace ams {

Expected<LoadedModel *> InstanceBinder::model(const Element &e)
{
    // Spellings that differ only in case share one load. A failed load stores nothing, so the next
    // request for that name tries again.
    const std::string key = lower_case(e.plugin->model);
    if (auto it = models_.find(key); it != models_.end())
        return it->second;
    if (e.plugin->model.empty())
        return element_error(e, "model instance without a model name");
    auto so = find_plugin(e.plugin->model, search_path_);
    if (!so)
        return element_error(e, so.error().message);
    auto plugin = load_plugin(*so);
    if (!plugin)
        return element_error(e, plugin.error().message);
    auto mi = read_model_interface((*plugin)->interface_path());
    if (!mi)
        return element_error(e, mi.error().message);
    // An interface file that names no model is accepted. One that does must agree with the
    // plug-in, or its generics and quantities would be checked against the wrong model.
    if (!mi->model.empty() && !same_name(mi->model, (*plugin)->model()))
        return element_error(e, "model interface file " + (*plugin)->interface_path() + " describes model '" +
                                    mi->model + "', not '" + (*plugin)->model() + "'");
    auto loaded = std::make_unique<LoadedModel>();
    loaded->plugin = std::move(*plugin);
    loaded->interface = std::move(*mi);
    // Growing c_.models moves the owning pointers and not the models, so this pointer stays good.
    LoadedModel *raw = loaded.get();
    c_.models.push_back(std::move(loaded));
    models_.emplace(key, raw);
    return raw;
}

// Sorts name=value pairs into generics and constant inputs, and checks
// that every generic and input ends up with a value.
Status InstanceBinder::add(const Element &e, int element, const NodeTable &nodes)
{
    // at() throws unless model() has already succeeded for this name.
    LoadedModel *m = models_.at(lower_case(e.plugin->model));
    const ModelInterface &mi = m->interface;
    const std::string model_name = m->plugin->model();
    auto pi = std::make_unique<PluginInstance>();
    pi->name = e.name;
    pi->element = element;
    pi->where = e.where;
    pi->model = m;
    for (const std::string &n : e.nodes) {
        pi->pin_node.push_back(nodes.find(n));
        pi->pin_unknown.push_back(nodes.unknown(n));
    }

    // A generic without a default stays empty here and is reported once all pairs are read. A
    // default fills the slot too, so generic_given is what detects a repeat.
    std::vector<std::optional<double>> generic(mi.generics.size());
    for (size_t g = 0; g < mi.generics.size(); ++g)
        generic[g] = mi.generics[g].default_value;
    std::vector<bool> generic_given(mi.generics.size(), false);
    const std::vector<int> input_q = mi.inputs();
    std::vector<std::optional<InputBindingResolved>> bound(input_q.size());

    // Position among the inputs, not the quantity number: with inputs at quantities 1 and 3,
    // quantity 3 gives slot 1. Unknown names and quantities that are not inputs both give -1,
    // which bind() tells apart for its message.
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
                return element_error(e, "'" + qname + "' is not an input quantity of " + model_name);
            return element_error(e, "model " + model_name + " has no input quantity '" + qname + "'");
        }
        if (bound[j])
            return element_error(e, "input '" + qname + "' bound twice");
        bound[j] = r;
        // Neither caller fills in the quantity number, so it is set here from the slot.
        bound[j]->quantity = input_q[j];
        return ok_status();
    };

    for (const auto &[name, value] : e.plugin->generics) {
        const int g = mi.find_generic(lower_case(name));
        if (!std::isfinite(value))
            return element_error(e, "'" + name + "' must be a finite number");
        // Generics are tried first, so a generic hides an input of the same name.
        if (g >= 0) {
            if (generic_given[g])
                return element_error(e, "generic '" + name + "' given twice");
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
        return element_error(e, "unknown generic '" + name + "' for model " + model_name +
                                    (known.empty() ? " (it has none)" : " (it has " + known + ")"));
    }
    // These go through the same bind() as the pairs above, so an input given both as a value and
    // as V() is refused as bound twice.
    for (const InputBinding &b : e.plugin->inputs) {
        InputBindingResolved r;
        r.constant = b.constant;
        r.value = b.value;
        if (!b.constant) {
            r.plus = nodes.unknown(b.node_plus);
            r.minus = b.node_minus.empty() ? kGround : nodes.unknown(b.node_minus);
        } else if (!std::isfinite(b.value)) {
            return element_error(e, "input '" + b.quantity + "' must be a finite number");
        }
        if (Status s = bind(b.quantity, r); !s)
            return s;
    }

    for (size_t g = 0; g < generic.size(); ++g)
        if (!generic[g])
            return element_error(e, "missing generic '" + mi.generics[g].name + "' of model " + model_name);
    for (size_t j = 0; j < bound.size(); ++j) {
        if (!bound[j])
            return element_error(e, "input quantity '" + mi.quantities[input_q[j]].name + "' of model " + model_name +
                                        " is not bound (" + mi.quantities[input_q[j]].name + "=V(node) or a value)");
        pi->inputs.push_back(*bound[j]);
    }
    // Stored together with the instance, after the last check that can fail, so index i means the
    // same instance in both lists.
    generic_values_.push_back({});
    for (const auto &v : generic)
        generic_values_.back().push_back(*v);
    c_.instances.push_back(std::move(pi));
    return ok_status();
}

void InstanceBinder::make_records()
{
    for (size_t i = 0; i < c_.instances.size(); ++i) {
        PluginInstance &pi = *c_.instances[i];
        std::vector<ams_node *> pin_nodes;
        for (int id : pi.pin_node)
            pin_nodes.push_back(c_.node_records->node(static_cast<size_t>(id)));
        pi.records = std::make_unique<InstanceRecords>(pi.model->interface, pin_nodes, generic_values_[i]);
        pi.pin_flow.assign(pi.pin_node.size(), 0.0);
        pi.pin_flow_ac.assign(pi.pin_node.size(), 0.0);
        pi.flow_given.assign(pi.pin_node.size(), 0);
        pi.has_charges = pi.model->interface.charges;
        if (pi.has_charges) {
            pi.pin_charge.assign(pi.pin_node.size(), 0.0);
            // Charges of all instances share one list, a run per instance. Starting from an empty
            // list, charge models with 2 and 3 pins get first_charge 0 and 2, and entry 3 is pin 1
            // of the second instance.
            pi.first_charge = static_cast<int>(c_.model_charges.size());
            for (size_t p = 0; p < pi.pin_node.size(); ++p)
                c_.model_charges.push_back({static_cast<int>(i), static_cast<int>(p)});
        }
    }
}

} // namespace ams
