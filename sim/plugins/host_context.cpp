/*
 * Keeps one context for the process, which HostScope replaces with a fresh one and later restores,
 * so scopes can nest but must end in reverse order.
 */
#include "plugins/host_context.h"

namespace ams {

HostContext &host_context()
{
    static HostContext context;
    return context;
}

HostSettings &host_settings()
{
    static HostSettings settings;
    return settings;
}

HostScope::HostScope(Circuit &circuit, HostMode mode, RunState *run) : saved_(host_context())
{
    HostContext &ctx = host_context();
    ctx = HostContext{};
    ctx.circuit = &circuit;
    ctx.run = run;
    ctx.mode = mode;
}

// A fault recorded during the span is overwritten here, so take_fault has to run before the scope
// ends.
HostScope::~HostScope() { host_context() = saved_; }

Status take_fault()
{
    HostContext &ctx = host_context();
    if (ctx.fault.empty())
        return ok_status();
    Error e{ctx.fault};
    ctx.fault.clear();
    return e;
}

} // namespace ams
