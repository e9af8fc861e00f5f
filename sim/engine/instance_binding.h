// Plug-in instances of a netlist: each model loaded once with its interface
// file, each instance's name=value pairs sorted into generics and constant
// inputs, its V() bindings tied to unknowns, and its records built.
#ifndef AMS_SIM_ENGINE_INSTANCE_BINDING_H
#define AMS_SIM_ENGINE_INSTANCE_BINDING_H

#include <map>
#include <string>
#include <vector>

#include "common/expected.h"
#include "engine/circuit.h"
#include "engine/node_table.h"
#include "netlist/netlist.h"

namespace ams {

class InstanceBinder {
public:
    InstanceBinder(Circuit &c, const std::vector<std::string> &search_path) : c_(c), search_path_(search_path) {}

    // The instance's model, loaded on first use.
    Expected<LoadedModel *> model(const Element &e);
    // Adds the instance (its model already loaded); `element` indexes Circuit::elements.
    Status add(const Element &e, int element, const NodeTable &nodes);
    // Records of every instance added, once the node records exist.
    void make_records();

private:
    Circuit &c_;
    const std::vector<std::string> &search_path_;
    std::map<std::string, LoadedModel *> models_;     // by lower-case model name
    std::vector<std::vector<double>> generic_values_; // per instance
};

} // namespace ams

#endif
