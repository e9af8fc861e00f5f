// Netlist text through the reader and the circuit builder, which loads and
// elaborates the real plug-in when the deck names it: every input is a
// circuit or an error, never a crash or undefined behaviour.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/simulator.h"
#include "fuzz_scratch.h"
#include "netlist/netlist_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string deck = ams_fuzz::scratch_dir() + "/fuzz.cir"; // anchors relative .include
    const std::string text(reinterpret_cast<const char *>(data), size);
    ams::Expected<ams::Netlist> netlist = ams::read_netlist_text(text, deck);
    if (!netlist)
        return 0;
    ams::Expected<ams::CircuitPtr> circuit = ams::build_circuit(*netlist, {AMS_MODELS_DIR});
    (void)circuit;
    return 0;
}
