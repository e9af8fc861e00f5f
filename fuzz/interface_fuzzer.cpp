// An interface file (the input) beside the real plug-in, then a circuit with
// one instance that fits what the file declares: reading it, elaboration,
// the trial evaluation and an operating point give a result or an error,
// never a crash, however little the file fits the model.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "run/simulator.h"
#include "fuzz_scratch.h"
#include "plugins/model_interface.h"

namespace {

const std::string kModel = "IDEAL-Q_TO_HEAT_FLOW";
constexpr size_t kMaxPins = 64; // larger decks only make each run slower

const std::string &model_dir()
{
    static const std::string dir = [] {
        const std::string d = ams_fuzz::scratch_dir();
        if (symlink(AMS_PLUGIN_PATH, (d + "/" + kModel + ".so").c_str()) != 0)
            __builtin_trap();
        return d;
    }();
    return dir;
}

ams::Element element(char type, const std::string &name, std::vector<std::string> nodes, double value)
{
    ams::Element e;
    e.type = type;
    e.name = name;
    e.nodes = std::move(nodes);
    e.value = value;
    e.where = {"fuzz.cir", 1, 1};
    return e;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    const std::string path = model_dir() + "/" + kModel + ".json";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    ams::Expected<ams::ModelInterface> mi = ams::parse_model_interface(text, path);
    if (!mi || mi->pins.size() > kMaxPins)
        return 0;

    ams::Netlist nl;
    nl.path = model_dir() + "/fuzz.cir";
    nl.elements.push_back(element('V', "Vin", {"in", "0"}, 1.5));
    ams::Element n = element('N', "N1", {}, 0.0);
    n.plugin->model = kModel;
    for (size_t p = 0; p < mi->pins.size(); ++p) {
        const std::string node = "n" + std::to_string(p);
        n.nodes.push_back(node);
        nl.elements.push_back(element('R', "R" + std::to_string(p), {node, "0"}, 2.0));
    }
    for (const ams::InterfaceGeneric &g : mi->generics)
        n.plugin->generics.emplace_back(g.name, 0.75);
    for (int q : mi->inputs()) {
        ams::InputBinding b;
        b.quantity = mi->quantities[static_cast<size_t>(q)].name;
        b.node_plus = "in";
        n.plugin->inputs.push_back(b);
    }
    nl.elements.push_back(n);

    ams::Expected<ams::CircuitPtr> circuit = ams::build_circuit(nl, {model_dir()});
    if (!circuit)
        return 0;
    ams::Analysis op;
    op.kind = ams::Analysis::Kind::Op;
    (void)ams::run_analysis(**circuit, op, ams::Options{}, {}, nullptr);
    return 0;
}
