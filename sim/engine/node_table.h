// Node names of a circuit being built: each name's id in the order first
// met, where it was first met, and whether any element has it as a terminal
// (a node only sensed by a plug-in binding is not one the circuit has).
#ifndef AMS_SIM_ENGINE_NODE_TABLE_H
#define AMS_SIM_ENGINE_NODE_TABLE_H

#include <array>
#include <string>
#include <vector>

#include "common/name_index.h"
#include "engine/circuit.h"

namespace ams {

class NodeTable {
public:
    // Registers ground as id 0 in the circuit's node names.
    explicit NodeTable(Circuit &c);

    // The node's id, registering the name on first use.
    int add(const std::string &name, const SourceLocation &where);
    // Room in the index for about `count` names; the slot of a name add() will soon be
    // given, fetched ahead (see NameIndex::prefetch).
    void reserve(size_t count);
    void prefetch(const std::string &name) const { ids_.prefetch(name); }
    // Ids of the next element's first two nodes (0 for one it lacks), kept
    // in netlist order so that later passes need not look them up again.
    void add_ends(int a, int b) { ends_.push_back({a, b}); }
    const std::array<int, 2> &ends(size_t element) const { return ends_[element]; }
    void mark_terminal(int id) { terminal_[static_cast<size_t>(id)] = true; }

    // Id of a registered node (0 for ground); -1 when the name is unknown.
    int find(const std::string &name) const;
    // Unknown of a registered node, kGround for ground.
    int unknown(const std::string &name) const { return c_.node_unknown[static_cast<size_t>(find(name))]; }
    bool is_terminal(int id) const { return id == 0 || terminal_[static_cast<size_t>(id)]; }
    const SourceLocation &first_use(int id) const { return first_use_[static_cast<size_t>(id)]; }

    static bool is_ground(const std::string &name)
    {
        return NameIndex::same(name, "0") || NameIndex::same(name, "gnd");
    }

private:
    int lookup(const std::string &name) const;

    Circuit &c_;
    NameIndex ids_;                         // over the circuit's node names
    std::vector<SourceLocation> first_use_; // per id
    std::vector<bool> terminal_;            // per id
    std::vector<std::array<int, 2>> ends_;  // per element
};

} // namespace ams

#endif
