// Per-iteration cost of the model through its descriptor, as a host pays it
// once per solver iteration and instance.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

#include "bench_host.h"

namespace {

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

const ams_descriptor *descriptor()
{
    static const ams_descriptor *desc = [] {
        void *h = dlopen(AMS_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
        if (!h) {
            std::fprintf(stderr, "dlopen: %s\n", dlerror());
            std::abort();
        }
        return static_cast<const ams_descriptor *>(dlsym(h, "elab_funcs"));
    }();
    return desc;
}

void elaborate(Records &r)
{
    const ams_descriptor *d = descriptor();
    d->elab_desent(&r.inst, -1);
    d->elab_desent(&r.inst, 0);
    for (int k = 0; k < 3; ++k)
        d->elab_orvo->fn[k](&r.inst);
}

void BM_RealIteration(benchmark::State &state)
{
    Records r;
    elaborate(r);
    const ams_iter_fn iter = descriptor()->each_iter->fn[AMS_ITER_REAL];
    const int flag = static_cast<int>(state.range(0));
    for (auto _ : state) {
        iter(&r.inst, flag);
        benchmark::DoNotOptimize(r.term[0].flow);
    }
}
BENCHMARK(BM_RealIteration)->Arg(0)->Arg(1);

void BM_AcIteration(benchmark::State &state)
{
    Records r;
    elaborate(r);
    const ams_iter_fn iter = descriptor()->each_iter->fn[AMS_ITER_AC];
    const int flag = static_cast<int>(state.range(0));
    for (auto _ : state) {
        iter(&r.inst, flag);
        benchmark::DoNotOptimize(r.term[0].ac_flow);
    }
}
BENCHMARK(BM_AcIteration)->Arg(0)->Arg(1);

void BM_EndComputedCallback(benchmark::State &state)
{
    Records r;
    elaborate(r);
    bench::host.ac_mode = static_cast<int>(state.range(0));
    for (auto _ : state) {
        bench::host.callback(&r.inst);
        benchmark::DoNotOptimize(r.q_value[2]);
    }
    bench::host.ac_mode = 0;
}
BENCHMARK(BM_EndComputedCallback)->Arg(0)->Arg(1);

} // namespace
