// Guard items: what a model finds past the end of an instance's pin,
// quantity and generic arrays, and as the branch terminals of an input
// quantity. The descriptor carries no counts, so an interface file that
// declares fewer items than the model uses would otherwise let the model
// read and write past the host's records. Every guard's storage holds a
// mark, a NaN whose payload names the guard: a guard written, or a mark in
// what the model hands back, tells which item the model used.
#ifndef AMS_SIM_PLUGINS_RECORD_GUARDS_H
#define AMS_SIM_PLUGINS_RECORD_GUARDS_H

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "ams_records.h"
#include "plugins/model_interface.h"

namespace ams {

// Items past the end of each array that are guarded; a model reaching
// further than that past what its interface file declares is not caught.
constexpr int kGuardSlots = 32;

struct GuardUse {
    enum class Kind { Pin, Quantity, Generic, InputBranch };
    Kind kind;
    int slot; // past the declared items; for InputBranch the quantity's index
};

// "the model uses pin 3, its interface file declares 2 (path)"
std::string guard_use_message(const GuardUse &use, const ModelInterface &mi, const std::string &interface_path);

// The guards are inert host records shared by every instance: only their
// marks change, and only a model that should not touch them changes those.
class RecordGuards {
public:
    static RecordGuards &shared();

    ams_terminal *pin(int slot);
    ams_quantity *quantity(int slot);
    ams_generic *generic(int slot);
    // Plus and minus terminals of input quantity `index` (0-based).
    ams_terminal *input_plus(int index);
    ams_terminal *input_minus(int index);

    // Every guard's storage back to its mark.
    void arm();
    // Every guard's storage to `value` instead, to see whether what the model
    // computes depends on a guard at all.
    void fill(double value);
    // The first guard whose storage or pointers changed since arm().
    std::optional<GuardUse> written() const;
    // The guard that `record` (a terminal, quantity or generic) is, if any.
    std::optional<GuardUse> identify(const void *record) const;
    // Whose mark v carries, if any (the sign may have been flipped).
    static std::optional<GuardUse> marked(double v);

    RecordGuards(const RecordGuards &) = delete;
    RecordGuards &operator=(const RecordGuards &) = delete;

private:
    RecordGuards();
    struct Storage;
    std::unique_ptr<Storage> s_;
};

} // namespace ams

#endif
