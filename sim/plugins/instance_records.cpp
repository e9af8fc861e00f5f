/*
 * Allocates the records a plug-in works on and links them by pointer. Node records come first,
 * since the terminals of an instance point at them. Each instance then builds zeroed item arrays,
 * parallel arrays of pointers to those items, and an ams_instance that holds the pointer arrays;
 * past the declared items these continue with entries from the shared RecordGuards.
 */
#include "plugins/instance_records.h"

#include "plugins/record_guards.h"

namespace ams {

namespace {

// A zero-length array would give the plug-in a null pointer to index into.
size_t at_least_one(size_t n) { return n > 0 ? n : 1; }
// With 3 pins the pointer array has 3 + kGuardSlots entries: 0 to 2 lead to real terminals, the
// rest to guards.
size_t guarded(int n) { return static_cast<size_t>(n) + kGuardSlots; }

} // namespace

// Values live in arrays of their own, so the host reaches them by index while a plug-in follows
// the pointers in the node record.
NodeRecords::NodeRecords(size_t count)
    : count_(count), nodes_(new ams_node[at_least_one(count)]()), values_(new double[at_least_one(count)]()),
      ac_values_(new ac_complex[at_least_one(count)]())
{
    for (size_t i = 0; i < count_; ++i) {
        nodes_[i].value = &values_[i];
        nodes_[i].ac_value = &ac_values_[i];
    }
}

// pin_nodes and generic_values are indexed without a check, so they need an entry for each pin and
// generic of mi. The array sizes come from the count members, which must therefore stay declared
// ahead of the arrays.
InstanceRecords::InstanceRecords(const ModelInterface &mi, const std::vector<ams_node *> &pin_nodes,
                                 const std::vector<double> &generic_values)
    : pin_count_(static_cast<int>(mi.pins.size())), quantity_count_(static_cast<int>(mi.quantities.size())),
      generic_count_(static_cast<int>(mi.generics.size())),
      terminals_(new ams_terminal[at_least_one(static_cast<size_t>(pin_count_))]()),
      pin_ptrs_(new ams_terminal *[guarded(pin_count_)]()),
      quantities_(new ams_quantity[at_least_one(static_cast<size_t>(quantity_count_))]()),
      quantity_ptrs_(new ams_quantity *[guarded(quantity_count_)]()),
      q_values_(new double[at_least_one(static_cast<size_t>(quantity_count_))]()),
      q_ac_values_(new ac_complex[at_least_one(static_cast<size_t>(quantity_count_))]()),
      generics_(new ams_generic[at_least_one(static_cast<size_t>(generic_count_))]()),
      generic_ptrs_(new ams_generic *[guarded(generic_count_)]())
{
    RecordGuards &guards = RecordGuards::shared();
    for (int p = 0; p < pin_count_; ++p) {
        terminals_[p].node = pin_nodes[p];
        pin_ptrs_[p] = &terminals_[p];
    }
    for (int i = 0; i < quantity_count_; ++i) {
        ams_quantity &q = quantities_[i];
        q.value = &q_values_[i];
        q.ac_value = &q_ac_values_[i];
        const InterfaceQuantity &iq = mi.quantities[i];
        if (iq.role == InterfaceQuantity::Role::Input) {
            q.plus = guards.input_plus(i);
            q.minus = guards.input_minus(i);
        } else {
            // Pin numbers here are 0-based indices into this instance's own terminals, and several
            // quantities may share one.
            q.plus = &terminals_[iq.plus_pin];
            q.minus = iq.minus_pin >= 0 ? &terminals_[iq.minus_pin] : nullptr; // null: no minus terminal
        }
        quantity_ptrs_[i] = &q;
    }
    for (int g = 0; g < generic_count_; ++g) {
        generics_[g].value = generic_values[g];
        generic_ptrs_[g] = &generics_[g];
    }
    for (int k = 0; k < kGuardSlots; ++k) {
        pin_ptrs_[pin_count_ + k] = guards.pin(k);
        quantity_ptrs_[quantity_count_ + k] = guards.quantity(k);
        generic_ptrs_[generic_count_ + k] = guards.generic(k);
    }
    instance_.generics = generic_ptrs_.get();
    instance_.pins = pin_ptrs_.get();
    instance_.quantities = quantity_ptrs_.get();
}

// Compares addresses, not contents, so a guard or another instance's quantity gives -1.
int InstanceRecords::quantity_index(const ams_quantity *q) const
{
    for (int i = 0; i < quantity_count_; ++i)
        if (&quantities_[i] == q)
            return i;
    return -1;
}

} // namespace ams
