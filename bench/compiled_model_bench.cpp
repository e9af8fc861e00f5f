// Models compiled by ams-vhdl, with symbolic and with forward-mode
// derivatives, against the hand-written models they replace:
// the converter (the bundled plug-in) and the radiation model of
// examples/compiled_model, one iteration through the descriptor in each
// mode, with allocations counted.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "allocation_counter.h"
#include "bench_host.h"

namespace {

// One instance of a two-pin model: generics and the quantities' branches
// as its interface file gives them.
struct Branch {
    // Records turns these into pointers to its own terminals, and a negative index into a null
    // pointer.
    int plus, minus; // 0-based pins, -1: none
};

// The instance holds raw pointers into this object's arrays and vectors. A copy would still point
// into the source, so build it in place and keep it alive while a model uses it.
struct Records {
    ams_instance inst{};
    std::vector<ams_generic> gen;
    std::vector<ams_generic *> generics;
    ams_terminal term[2]{};
    ams_terminal *pins[2];
    ams_node node[2]{};
    double node_value[2]{};
    ac_complex node_ac[2]{};
    std::vector<ams_quantity> qty;
    std::vector<ams_quantity *> qtys;
    std::vector<double> q_value;
    std::vector<ac_complex> q_ac;

    // The vectors get their final size here, before the body takes addresses of their elements.
    // Quantities start at 4.0 and (1, -1), node values at zero.
    Records(const std::vector<double> &generic_values, const std::vector<Branch> &branches)
        : gen(generic_values.size()), qty(branches.size()), q_value(branches.size(), 4.0),
          q_ac(branches.size(), ac_complex{1.0, -1.0})
    {
        for (size_t g = 0; g < gen.size(); ++g) {
            gen[g].value = generic_values[g];
            generics.push_back(&gen[g]);
        }
        // Taken only after the last push_back, since growth may move the pointer array; the same
        // holds for qtys below.
        inst.generics = generics.data();
        for (int k = 0; k < 2; ++k) {
            node[k].value = &node_value[k];
            node[k].ac_value = &node_ac[k];
            term[k].node = &node[k];
            pins[k] = &term[k];
        }
        inst.pins = pins;
        for (size_t q = 0; q < qty.size(); ++q) {
            qty[q].value = &q_value[q];
            qty[q].ac_value = &q_ac[q];
            qty[q].plus = branches[q].plus >= 0 ? &term[branches[q].plus] : nullptr;
            qty[q].minus = branches[q].minus >= 0 ? &term[branches[q].minus] : nullptr;
            qtys.push_back(&qty[q]);
        }
        inst.quantities = qtys.data();
    }
};

// The handle is never closed, so the returned descriptor and its function pointers stay valid
// until the process ends.
const ams_descriptor *descriptor(const char *path)
{
    // RTLD_NOW binds functions at load, keeping lazy symbol lookup out of the timed loop.
    // RTLD_LOCAL keeps each model's elab_funcs out of the global scope, as every model exports
    // that name.
    void *h = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        std::fprintf(stderr, "dlopen: %s\n", dlerror());
        std::abort();
    }
    return static_cast<const ams_descriptor *>(dlsym(h, "elab_funcs"));
}

struct ModelPair {
    const char *name;
    const char *hand, *compiled, *forward; // forward: compiled with forward-mode derivatives
    // Generics and branches are shared by all three builds, so each starts from identical records.
    std::vector<double> generics;
    std::vector<Branch> branches;
};

const ModelPair kPairs[] = {
    {"converter",
     AMS_PLUGIN_PATH,
     AMS_VHDL_MODELS_DIR "/IDEAL-Q_TO_HEAT_FLOW.so",
     AMS_VHDL_FORWARD_MODELS_DIR "/IDEAL-Q_TO_HEAT_FLOW.so",
     {0.8},
     {{0, 1}, {0, 1}, {0, 1}}},
    {"radiation",
     AMS_RADIATION_PLUGIN_PATH,
     AMS_VHDL_MODELS_DIR "/GREY-RADIATION_EXCHANGE.so",
     AMS_VHDL_FORWARD_MODELS_DIR "/GREY-RADIATION_EXCHANGE.so",
     {0.85, 0.05},
     {{0, -1}, {1, -1}, {0, 1}}},
};

// Sets up one instance, runs a real iteration at a fixed operating point, then times only the
// chosen entry. Setup must come first.
void iterate(benchmark::State &state, const ModelPair &pair, const char *path, int mode)
{
    const ams_descriptor *d = descriptor(path);
    Records r(pair.generics, pair.branches);
    d->elab_desent(&r.inst, -1);
    d->elab_desent(&r.inst, 0);
    for (int k = 0; k < 3; ++k)
        d->elab_orvo->fn[k](&r.inst);
    // Pin values of 400 and 300 give the model a difference of 100 across its two pins.
    bench::host.vpin[0] = 400.0;
    bench::host.vpin[1] = 300.0;
    d->each_iter->fn[AMS_ITER_REAL](&r.inst, 0); // the operating point AC mode reads
    const ams_iter_fn fn = d->each_iter->fn[mode];
    const int flag = static_cast<int>(state.range(0));
    // Read after setup, so allocations made while loading and elaborating are not counted.
    const uint64_t start = bench_allocations_so_far();
    for (auto _ : state) {
        fn(&r.inst, flag);
        benchmark::ClobberMemory();
    }
    // kAvgIterations divides the total by the iteration count: 2000 allocations over 1000
    // iterations show as 2.
    state.counters["allocations"] =
        benchmark::Counter(static_cast<double>(bench_allocations_so_far() - start), benchmark::Counter::kAvgIterations);
}

// Runs during static initialisation, so the benchmarks are registered before main starts. It must
// stay below kPairs, which is initialised first in this order and whose elements the lambdas refer
// to. Two models, two modes, two flags, two derivative kinds and two roles make 32 benchmarks.
const bool registered = [] {
    for (const ModelPair &pair : kPairs)
        for (int mode : {AMS_ITER_REAL, AMS_ITER_AC})
            for (int flag = 0; flag <= 1; ++flag)
                // Symbolic derivatives, then forward-mode ones, each against the hand-written model.
                for (const char *const *compiled : {&pair.compiled, &pair.forward}) {
                    // The address compared at the end tells which member the loop is on, giving
                    // names such as "compiled radiation AC iteration, flag 1, forward".
                    const std::string op = std::string("compiled ") + pair.name +
                                           (mode == AMS_ITER_AC ? " AC" : " real") + " iteration, flag " +
                                           std::to_string(flag) + (compiled == &pair.forward ? ", forward" : "");
                    // The hand-written model is registered again for each derivative kind, so both
                    // names have a partner with the same prefix.
                    for (const auto &[role, path] :
                         {std::make_pair("/ours", *compiled), std::make_pair("/hand", pair.hand)})
                        benchmark::RegisterBenchmark((op + role).c_str(), [&pair, mode,
                                                                           path = path](benchmark::State &s) {
                            iterate(s, pair, path, mode);
                        })->Arg(flag);
                }
    return true;
}();

} // namespace
