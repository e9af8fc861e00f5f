// Per-iteration cost of the model through its descriptor, as a host pays it
// once per solver iteration and instance, against its floor: the same host
// calls made directly by a bare plug-in entry, with nothing computed between
// them.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "allocation_counter.h"
#include "bench_host.h"

namespace {

// One model instance with the generic, terminals, nodes and quantities it reads and writes, wired
// together by pointers into this same object. A copy would still point into the original, so each
// benchmark builds its own in place and passes only its address.
struct Records {
    ams_instance inst{};
    ams_generic gen{};
    ams_generic *generics[1];
    ams_terminal term[2]{};
    ams_terminal *pins[2];
    ams_node node[2]{};
    double node_value[2]{};
    ac_complex node_ac[2]{};
    ams_quantity qty[3]{};
    ams_quantity *qtys[3];
    double q_value[3]{0.0, 0.0, 0.0};
    ac_complex q_ac[3]{};

    Records()
    {
        gen.value = 0.8;
        generics[0] = &gen;
        inst.generics = generics;
        for (int k = 0; k < 2; ++k) {
            node[k].value = &node_value[k];
            node[k].ac_value = &node_ac[k];
            term[k].node = &node[k];
            pins[k] = &term[k];
        }
        inst.pins = pins;
        // All three quantities lie across the same two terminals; what tells them apart is the
        // value and AC slot that each one points to.
        for (int q = 0; q < 3; ++q) {
            qty[q].value = &q_value[q];
            qty[q].ac_value = &q_ac[q];
            qty[q].plus = &term[0];
            qty[q].minus = &term[1];
            qtys[q] = &qty[q];
        }
        inst.quantities = qtys;
        q_value[0] = 4.0;
        q_ac[0] = {1.0, -1.0};
    }
};

// RTLD_NOW resolves every function symbol at load, so a missing host symbol stops the run here,
// and no lazy binding falls into the first timed calls. The handle is never closed, because the
// tables looked up through it are used until the process ends.
void *load(const char *path)
{
    void *h = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        std::fprintf(stderr, "dlopen: %s\n", dlerror());
        std::abort();
    }
    return h;
}

const ams_descriptor *descriptor()
{
    // The static local loads the plug-in on first use and keeps the pointer, so later benchmarks
    // skip both the load and the symbol lookup.
    static const ams_descriptor *desc = static_cast<const ams_descriptor *>(dlsym(load(AMS_PLUGIN_PATH), "elab_funcs"));
    return desc;
}

const ams_iter_table *host_call_floor()
{
    static const ams_iter_table *table =
        static_cast<const ams_iter_table *>(dlsym(load(AMS_FLOOR_PLUGIN_PATH), "host_call_floor"));
    return table;
}

// Runs once for each Records, before any iteration function or callback is timed on it, so that
// set-up cost stays out of the loop.
void elaborate(Records &r)
{
    const ams_descriptor *d = descriptor();
    d->elab_desent(&r.inst, -1);
    d->elab_desent(&r.inst, 0);
    for (int k = 0; k < 3; ++k)
        d->elab_orvo->fn[k](&r.inst);
}

// Reported per iteration; the model must not allocate at all.
class AllocationCount {
public:
    // The count starts at construction and is read at destruction, so the object must be declared
    // after the set-up and just before the loop. kAvgIterations divides by the iteration count:
    // 1000 allocations over 500 iterations are reported as 2.
    explicit AllocationCount(benchmark::State &state) : state_(state), start_(bench_allocations_so_far()) {}
    ~AllocationCount()
    {
        state_.counters["allocations"] = benchmark::Counter(static_cast<double>(bench_allocations_so_far() - start_),
                                                            benchmark::Counter::kAvgIterations);
    }

private:
    benchmark::State &state_;
    uint64_t start_;
};

void time_calls(benchmark::State &state, ams_iter_fn iter, ams_instance *inst)
{
    const int flag = static_cast<int>(state.range(0));
    AllocationCount count(state);
    for (auto _ : state) {
        iter(inst, flag);
        benchmark::ClobberMemory();
    }
}

template <int Mode>
void time_model(benchmark::State &state)
{
    Records r;
    elaborate(r);
    time_calls(state, descriptor()->each_iter->fn[Mode], &r.inst);
}

// The records go in as constructed, without elaboration, since the floor entry belongs to another
// plug-in and is only given the instance.
template <int Mode>
void time_floor(benchmark::State &state)
{
    Records r;
    time_calls(state, host_call_floor()->fn[Mode], &r.inst);
}

void end_computed_callback(benchmark::State &state)
{
    Records r;
    elaborate(r);
    // The mode is state of the shared host, not of the instance, so it is set before the loop and
    // put back to 0 afterwards; otherwise the next benchmark would inherit AC mode.
    bench::host.ac_mode = static_cast<int>(state.range(0));
    AllocationCount count(state);
    for (auto _ : state) {
        bench::host.callback(&r.inst);
        benchmark::DoNotOptimize(r.q_value[2]);
    }
    bench::host.ac_mode = 0;
}

const bool registered = [] {
    for (int flag = 0; flag <= 1; ++flag) {
        // The flag is part of the operation's name because the report pairs roles by function
        // name, which leaves out the argument. Without the suffix, the timings for flag 0 and flag
        // 1 would be merged under one operation.
        const std::string suffix = ", flag " + std::to_string(flag);
        const std::string real = "model real iteration" + suffix, ac = "model AC iteration" + suffix;
        benchmark::RegisterBenchmark((real + "/ours").c_str(), time_model<AMS_ITER_REAL>)->Arg(flag);
        benchmark::RegisterBenchmark((real + "/floor").c_str(), time_floor<AMS_ITER_REAL>)->Arg(flag);
        benchmark::RegisterBenchmark((ac + "/ours").c_str(), time_model<AMS_ITER_AC>)->Arg(flag);
        benchmark::RegisterBenchmark((ac + "/floor").c_str(), time_floor<AMS_ITER_AC>)->Arg(flag);
    }
    // These names have no slash and so no role: they show up in the console output but not in the
    // ratio table.
    benchmark::RegisterBenchmark("end-of-computation callback, real mode", end_computed_callback)->Arg(0);
    benchmark::RegisterBenchmark("end-of-computation callback, AC mode", end_computed_callback)->Arg(1);
    return true;
}();

} // namespace
