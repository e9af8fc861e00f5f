// How the nodes of a circuit being built connect: nodes that no element
// has as a terminal, nodes without a DC path to ground, and the physical
// domain (electrical or thermal) each node belongs to.
#ifndef AMS_SIM_ENGINE_CIRCUIT_TOPOLOGY_H
#define AMS_SIM_ENGINE_CIRCUIT_TOPOLOGY_H

#include "common/expected.h"
#include "engine/circuit.h"
#include "engine/node_table.h"
#include "netlist/netlist.h"

namespace ams {

// A plug-in binding V(x) that names a node no element is connected to.
Status check_bound_nodes(const Netlist &netlist, const NodeTable &nodes);

// Every node needs a DC path to ground, or the DC matrix is singular.
Status check_dc_paths(const Netlist &netlist, const Circuit &c, const NodeTable &nodes);

// Pins of different natures on one node (an input quantity's node is no
// pin and may be of any nature).
Status check_pin_natures(const Circuit &c);

// c.node_nature from the natures of the plug-in pins, spread along the
// elements that join two nodes of one network (never through ground).
void assign_natures(const Netlist &netlist, Circuit &c, const NodeTable &nodes);

} // namespace ams

#endif
