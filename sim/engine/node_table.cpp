/*
 * Gives each node name of a circuit a number in order of first use, with ground fixed at 0. The
 * names live in the circuit, and the index finds them there by id, so a name must keep its
 * position once added.
 */
#include "engine/node_table.h"

namespace ams {

NodeTable::NodeTable(Circuit &c) : c_(c)
{
    // Ground takes slot 0 in all three lists, which must grow together.
    c_.node_names.assign(1, "0");
    first_use_.assign(1, SourceLocation{});
    terminal_.assign(1, true);
}

void NodeTable::reserve(size_t count)
{
    ids_.reserve(count);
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
    // One probe finds a known name or places a new one.
    const std::vector<std::string> &names = c_.node_names;
    const int next = static_cast<int>(names.size());
    const int id = ids_.insert(name, next, [&](int k) -> std::string_view { return names[static_cast<size_t>(k)]; });
    // Getting back an id other than next means the name was known, so its first-use location
    // stays.
    if (id != next)
        return id;
    c_.node_names.push_back(lower_case(name));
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
