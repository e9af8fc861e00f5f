/*
 * Rewrites names met inside a subcircuit instance into flat ones, with one map per instance. A
 * nested map extends the outer path and shares its globals, while its pins are already bound to
 * flat names, so a lookup need not go back to the outer map. The two name sets are held by pointer
 * and must outlive the map.
 */
#include "netlist/name_map.h"

#include "netlist/fields.h"
#include "netlist/netlist_builder.h"

namespace ams {

NameMap::NameMap(const NameMap &outer, const std::string &instance, std::map<std::string, std::string> pins,
                 const std::set<std::string> *local_elements)
    : path_(outer.top_level() ? lower_case(instance) : outer.path_ + "." + lower_case(instance)),
      pins_(std::move(pins)), local_elements_(local_elements), globals_(outer.globals_)
{
}

Expected<std::string> NameMap::node(const Token &t) const
{
    std::string flat;
    if (Status s = node(t, flat); !s)
        return s.error();
    return flat;
}

Status NameMap::node(const Token &t, std::string &flat) const
{
    if (Status s = check_node_field(t); !s)
        return s;
    flat = node_key(t.text);
    // Ground is settled first, so no pin or path can rename it. Pins come before globals, so a pin
    // hides a global node of the same name.
    if (top_level() || flat == "0")
        return ok_status();
    auto pin = pins_.find(flat);
    if (pin != pins_.end())
        flat = pin->second;
    else if (!globals_ || !globals_->count(flat))
        flat = path_ + "." + flat;
    return ok_status();
}

std::string NameMap::element(const std::string &written) const
{
    if (top_level())
        return written;
    const std::string name = lower_case(written);
    return name.substr(0, 1) + "." + path_ + "." + name;
}

std::string NameMap::control(const std::string &written) const
{
    if (top_level() || !local_elements_ || !local_elements_->count(lower_case(written)))
        return written;
    return element(written);
}

} // namespace ams
