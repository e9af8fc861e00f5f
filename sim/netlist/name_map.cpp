#include "netlist/name_map.h"

#include "netlist/fields.h"

namespace ams {

NameMap::NameMap(const NameMap &outer, const std::string &instance, std::map<std::string, std::string> pins,
                 const std::set<std::string> *local_elements)
    : path_(outer.top_level() ? lower_case(instance) : outer.path_ + "." + lower_case(instance)),
      pins_(std::move(pins)), local_elements_(local_elements), globals_(outer.globals_)
{
}

Expected<std::string> NameMap::node(const Token &t) const
{
    Expected<std::string> key = node_field(t);
    if (!key || top_level() || *key == "0")
        return key;
    auto pin = pins_.find(*key);
    if (pin != pins_.end())
        return pin->second;
    if (globals_ && globals_->count(*key))
        return key;
    return path_ + "." + *key;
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
