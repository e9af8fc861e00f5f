// The circuit check-model evaluates a model in: one instance, each pin and
// each input quantity on a node of its own held by a source, so that every
// value the model reads is an unknown the check can move on its own.
#ifndef AMS_SIM_CHECK_CHECK_BENCH_H
#define AMS_SIM_CHECK_CHECK_BENCH_H

#include <string>
#include <utility>
#include <vector>

#include "common/expected.h"
#include "engine/circuit.h"
#include "engine/circuit_build.h"
#include "engine/run_state.h"

namespace ams {

struct CheckRequest {
    std::string model;
    std::vector<std::string> model_dirs; // searched first, as --models
    // name=value: a generic, or a pin or input quantity held at that value
    // at every point
    std::vector<std::pair<std::string, double>> values;
};

struct CheckBench {
    CircuitPtr circuit;
    RunState run; // no solver: the bench only assembles
    PluginInstance *instance = nullptr;
    std::vector<int> pin_unknown;            // per pin
    std::vector<int> input_unknown;          // per input quantity, in the interface's input order
    std::vector<std::vector<double>> points; // real solution vectors
    std::vector<std::string> point_names;    // "point 1 (p=300, m=292.5)"
    std::vector<std::string> notes;          // generics given no value
};

// The model's interface file, read as every run reads it.
Expected<ModelInterface> check_interface(const CheckRequest &request, std::string &so_path);

// The bench for a model whose interface is `mi`; a build or elaboration
// error is the model's (or the request's) and comes back as it is.
Expected<CheckBench> make_check_bench(const CheckRequest &request, const ModelInterface &mi);

} // namespace ams

#endif
