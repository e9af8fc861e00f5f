#include "engine/elaborate.h"

#include "plugins/host_context.h"
#include "plugins/record_guards.h"
#include "engine/trial_evaluation.h"

namespace ams {

namespace {

void bind_locations(PluginInstance &pi)
{
    for (JacobianLocation &loc : pi.locations) {
        loc.row = pi.pin_unknown[loc.pin];
        loc.ncols = 0;
        if (loc.column_pin >= 0) {
            const int u = pi.pin_unknown[loc.column_pin];
            if (u != kGround) {
                loc.col[0] = u;
                loc.sign[0] = 1.0;
                loc.ncols = 1;
            }
            continue;
        }
        const InputBindingResolved &in = pi.inputs[loc.input];
        if (in.constant)
            continue; // a constant has no unknown: the term has nowhere to go
        if (in.plus != kGround) {
            loc.col[loc.ncols] = in.plus;
            loc.sign[loc.ncols++] = 1.0;
        }
        if (in.minus != kGround) {
            loc.col[loc.ncols] = in.minus;
            loc.sign[loc.ncols++] = -1.0;
        }
    }
}

} // namespace

Status elaborate_instance(Circuit &c, int index)
{
    PluginInstance &pi = *c.instances[index];
    const LoadedPlugin &plugin = *pi.model->plugin;
    ams_instance *inst = pi.records->instance();

    RecordGuards &guards = RecordGuards::shared();
    guards.arm();
    HostScope scope(c, HostMode::Elaborate);
    HostContext &ctx = host_context();
    ctx.current = index;
    // After each entry: a guard item written (the first use of an item the
    // interface file lacks, ahead of a service it then misused), or a
    // misused service.
    auto checked = [&]() -> Status {
        const auto use = guards.written();
        Status fault = take_fault();
        if (use)
            return guard_use_error(pi, *use);
        if (!fault)
            return fault;
        ctx.current = index; // the entry may have moved it
        return ok_status();
    };
    for (int phase : {-1, 0}) {
        plugin.elab_desent()(inst, phase);
        if (Status s = checked(); !s)
            return s;
    }
    for (int k = 0; k < 3; ++k) {
        plugin.elab_function(k)(inst);
        if (Status s = checked(); !s)
            return s;
    }
    bind_locations(pi);
    return trial_evaluation(c, index);
}

} // namespace ams
