// The host-owned records a plug-in instance reads and writes. Every array is
// allocated once at construction and never resized, and the owners are not
// movable, so the addresses handed to the plug-in stay valid for the life of
// the circuit. The pin, quantity and generic arrays go on past the items the
// interface file declares with guard items (record_guards.h), and an input
// quantity's branch terminals are guards too.
#ifndef AMS_SIM_PLUGINS_INSTANCE_RECORDS_H
#define AMS_SIM_PLUGINS_INSTANCE_RECORDS_H

#include <cstddef>
#include <memory>
#include <vector>

#include "ams_records.h"
#include "plugins/model_interface.h"

namespace ams {

// One node record per circuit node (index 0 is ground), shared by every
// instance with a pin on that node; value/ac_value point into host storage.
class NodeRecords {
public:
    explicit NodeRecords(size_t count);
    NodeRecords(const NodeRecords &) = delete;
    NodeRecords &operator=(const NodeRecords &) = delete;

    size_t size() const { return count_; }
    ams_node *node(size_t i) { return &nodes_[i]; }
    double &value(size_t i) { return values_[i]; }
    ac_complex &ac_value(size_t i) { return ac_values_[i]; }

private:
    size_t count_;
    std::unique_ptr<ams_node[]> nodes_;
    std::unique_ptr<double[]> values_;
    std::unique_ptr<ac_complex[]> ac_values_;
};

class InstanceRecords {
public:
    // pin_nodes: the node record of each pin, in pin order; generic_values in
    // the interface's generic order.
    InstanceRecords(const ModelInterface &mi, const std::vector<ams_node *> &pin_nodes,
                    const std::vector<double> &generic_values);
    InstanceRecords(const InstanceRecords &) = delete;
    InstanceRecords &operator=(const InstanceRecords &) = delete;

    ams_instance *instance() { return &instance_; }
    int pin_count() const { return pin_count_; }
    int quantity_count() const { return quantity_count_; }
    ams_terminal *terminal(int pin_index) { return &terminals_[pin_index]; } // 0-based
    ams_quantity *quantity(int i) { return &quantities_[i]; }
    double &quantity_value(int i) { return q_values_[i]; }
    ac_complex &quantity_ac_value(int i) { return q_ac_values_[i]; }
    // Index of q among this instance's quantities, -1 when it is not one of them.
    int quantity_index(const ams_quantity *q) const;

private:
    ams_instance instance_{};
    int pin_count_;
    int quantity_count_;
    int generic_count_;
    std::unique_ptr<ams_terminal[]> terminals_;
    std::unique_ptr<ams_terminal *[]> pin_ptrs_;
    std::unique_ptr<ams_quantity[]> quantities_;
    std::unique_ptr<ams_quantity *[]> quantity_ptrs_;
    std::unique_ptr<double[]> q_values_;
    std::unique_ptr<ac_complex[]> q_ac_values_;
    std::unique_ptr<ams_generic[]> generics_;
    std::unique_ptr<ams_generic *[]> generic_ptrs_;
};

} // namespace ams

#endif
