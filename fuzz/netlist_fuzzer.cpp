// Netlist text through the reader (its .step lines and seed too) and the
// circuit builder, which loads and elaborates the real plug-in when the deck
// names it, at the first and the last point of the deck's study: every input
// is a circuit or an error, never a crash or undefined behaviour.
#include <dlfcn.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "run/simulator.h"
#include "fuzz_scratch.h"
#include "netlist/netlist_reader.h"
#include "netlist/study_plan.h"
#include "study/point_runner.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string path = ams_fuzz::scratch_dir() + "/fuzz.cir"; // anchors relative .include
    // The bundled plug-in held open, so a deck that names it loads it without the throw-away child
    // process of a first load: that fork cost more than the rest of an input together (the loader
    // fuzzer covers first loads).
    static void *const held = dlopen(AMS_MODELS_DIR "/IDEAL-Q_TO_HEAT_FLOW.so", RTLD_NOW | RTLD_LOCAL);
    (void)held;
    const std::string text(reinterpret_cast<const char *>(data), size);
    ams::Expected<ams::PreparedDeckPtr> deck = ams::prepare_deck_text(text, path);
    if (!deck)
        return 0;
    ams::Expected<ams::StudyPlan> plan = ams::read_study_plan(**deck);
    if (!plan)
        return 0;
    const ams::StudyPoints points(ams::step_axes(*plan));
    const ams::StudySetup setup{**deck, *plan, points, {AMS_MODELS_DIR}};
    for (size_t point : {size_t(0), points.count() - 1}) {
        ams::Expected<ams::Netlist> netlist = ams::netlist_at(setup, point);
        if (!netlist)
            continue;
        ams::Expected<ams::CircuitPtr> circuit = ams::build_circuit(*netlist, setup.model_search);
        (void)circuit;
    }
    return 0;
}
