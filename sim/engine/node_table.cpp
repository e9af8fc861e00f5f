#include "engine/node_table.h"

namespace ams {

NodeTable::NodeTable(Circuit &c) : c_(c)
{
    c_.node_names.assign(1, "0");
    first_use_.assign(1, SourceLocation{});
    terminal_.assign(1, true);
}

int NodeTable::add(const std::string &name, const SourceLocation &where)
{
    const std::string n = lower_case(name);
    if (is_ground(n))
        return 0;
    if (auto it = ids_.find(n); it != ids_.end())
        return it->second;
    const int id = static_cast<int>(c_.node_names.size());
    ids_.emplace(n, id);
    c_.node_names.push_back(n);
    first_use_.push_back(where);
    terminal_.push_back(false);
    return id;
}

int NodeTable::find(const std::string &name) const
{
    const std::string n = lower_case(name);
    if (is_ground(n))
        return 0;
    auto it = ids_.find(n);
    return it == ids_.end() ? -1 : it->second;
}

} // namespace ams
