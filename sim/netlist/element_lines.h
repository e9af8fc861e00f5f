// Element lines: R C L, the controlled sources G E F H, the independent
// sources V I and plug-in instances N, with their names made flat.
#ifndef AMS_SIM_NETLIST_ELEMENT_LINES_H
#define AMS_SIM_NETLIST_ELEMENT_LINES_H

#include "common/expected.h"
#include "netlist/lexer.h"
#include "netlist/name_map.h"
#include "netlist/netlist_builder.h"

namespace ams {

// l[0] is a word whose first letter names the element type; expressions in
// the line are already evaluated.
Status read_element(const Line &l, const NameMap &names, NetlistBuilder &out);

// V and I: [[DC] value] [AC mag [phase]] [PULSE(...)|SIN(...)|PWL(...)|PWL FILE=name]
Status read_source(const Line &l, char type, const NameMap &names, NetlistBuilder &out);

// The fields every element shares: type, flat name, location.
Element element_named(const Line &l, char type, const NameMap &names);
void name_element(const Line &l, char type, const NameMap &names, Element &e);

// Nodes l[first..first+count) into e.nodes.
Status add_nodes(const Line &l, size_t first, size_t count, const NameMap &names, Element &e);

} // namespace ams

#endif
