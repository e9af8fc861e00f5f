// The flat names of the names a line writes. At top level names stay as
// written; inside an instance of a subcircuit they take ngspice's form: an
// internal node n3 of X1 is x1.n3, an element R1 of it r.x1.r1, nested
// instances add their names (xa.x1.n3, v.xa.x1.v1), and pins stand for the
// nodes the instance connects.
#ifndef AMS_SIM_NETLIST_NAME_MAP_H
#define AMS_SIM_NETLIST_NAME_MAP_H

#include <map>
#include <set>
#include <string>

#include "common/expected.h"
#include "netlist/lexer.h"

namespace ams {

class NameMap {
public:
    // Top level; `globals`: .global nodes, the same everywhere.
    explicit NameMap(const std::set<std::string> *globals) : globals_(globals) {}
    // An instance named `instance` (as written) inside `outer`, its pins
    // (lower-case) bound to flat node names; `local_elements`: lower-case
    // names of the elements its definition writes.
    NameMap(const NameMap &outer, const std::string &instance, std::map<std::string, std::string> pins,
            const std::set<std::string> *local_elements);

    bool top_level() const { return path_.empty(); }
    const std::string &path() const { return path_; }

    Expected<std::string> node(const Token &t) const;
    // The same into `flat`, which a large deck's elements hold in place.
    Status node(const Token &t, std::string &flat) const;
    std::string element(const std::string &written) const;
    // The voltage source an F or H names: the definition's own when it has
    // one of that name, otherwise one outside.
    std::string control(const std::string &written) const;

private:
    std::string path_; // "" at top level, else e.g. "xa.x1"
    std::map<std::string, std::string> pins_;
    const std::set<std::string> *local_elements_ = nullptr;
    const std::set<std::string> *globals_ = nullptr;
};

} // namespace ams

#endif
