// The shape of a deck: its top level and its .subckt definitions, each a
// body of statements with its own .param definitions and, nested inside,
// the definitions that only it can use. Definitions may come before or
// after their use.
#ifndef AMS_SIM_NETLIST_SUBCIRCUITS_H
#define AMS_SIM_NETLIST_SUBCIRCUITS_H

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/expected.h"
#include "netlist/lexer.h"
#include "netlist/parameters.h"
#include "netlist/user_functions.h"

namespace ams {

struct SubcircuitDef;

struct Body {
    const Body *outer = nullptr;          // the body this one is written in
    std::vector<const Line *> statements; // elements, X instances and (top level only) commands, in order
    std::vector<Assignment> params;       // .param
    std::vector<UserFunction> functions;  // .func
    std::map<std::string, std::unique_ptr<SubcircuitDef>> subcircuits; // by lower-case name
    std::set<std::string> element_names; // lower-case names of the elements a definition writes

    // The definition `name` (lower-case) visible here: this body's, then
    // those of the bodies around it.
    const SubcircuitDef *find(const std::string &name) const;
};

struct SubcircuitDef {
    Token name;                       // on the .subckt line
    std::vector<std::string> pins;    // lower-case, in order
    std::vector<Assignment> defaults; // params: name=value
    Body body;
};

struct DeckStructure {
    std::unique_ptr<Body> top;     // held apart so that the bodies' outer pointers stay valid
    std::set<std::string> globals; // .global nodes, lower-case
};

// `lines` must outlive the result, which points into them.
Expected<DeckStructure> structure_deck(const std::vector<Line> &lines);

// Where the name=value part of a .subckt or X line starts: the first
// "params:" or name followed by '=' from l[from] on.
size_t assignments_start(const Line &l, size_t from);

// A word in l[from, to) that ends in ':' where only "params:" could stand
// (param:, parms:), or null.
const Token *misspelled_params(const Line &l, size_t from, size_t to);

// name=value pairs from l[i] on (after an optional "params:"), each value one
// token: a number, a name or an {expression}.
Expected<std::vector<Assignment>> value_assignments(const Line &l, size_t i);

} // namespace ams

#endif
