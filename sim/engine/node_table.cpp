#include "engine/node_table.h"

namespace ams {

NodeTable::NodeTable(Circuit &c) : c_(c)
{
    c_.node_names.assign(1, "0");
    first_use_.assign(1, SourceLocation{});
    terminal_.assign(1, true);
}

int NodeTable::lookup(const std::string &name) const
{
    const std::vector<std::string> &names = c_.node_names;
    return ids_.find(name, [&](int id) -> std::string_view { return names[static_cast<size_t>(id)]; });
}

int NodeTable::add(const std::string &name, const SourceLocation &where)
{
    if (is_ground(name))
        return 0;
    if (const int known = lookup(name); known != NameIndex::kNone)
        return known;
    const int id = static_cast<int>(c_.node_names.size());
    c_.node_names.push_back(lower_case(name));
    const std::vector<std::string> &names = c_.node_names;
    ids_.insert(names.back(), id, [&](int k) -> std::string_view { return names[static_cast<size_t>(k)]; });
    first_use_.push_back(where);
    terminal_.push_back(false);
    return id;
}

int NodeTable::find(const std::string &name) const
{
    if (is_ground(name))
        return 0;
    return lookup(name); // kNone is -1
}

} // namespace ams
