// Flattening: every statement of the deck read in its parameter scope, each
// X instance replaced by its definition's body with names made flat, so the
// engine sees one flat netlist.
#ifndef AMS_SIM_NETLIST_EXPANSION_H
#define AMS_SIM_NETLIST_EXPANSION_H

#include <map>
#include <string>

#include "common/expected.h"
#include "netlist/expression.h"
#include "netlist/netlist_builder.h"
#include "netlist/subcircuits.h"

namespace ams {

// `overrides`: top-level parameter values (lower-case names) that replace
// the deck's own.
Status expand_deck(const DeckStructure &deck, const ExpressionEvaluator &evaluator,
                   const std::map<std::string, double> &overrides, NetlistBuilder &out);

} // namespace ams

#endif
