// The VHDL-AMS compiler's reader and the stages after it: any text gives
// generated models or a located error, never a crash. Nothing is built.
#include <cstddef>
#include <cstdint>
#include <string>

#include "compile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    vhdl::Result<std::vector<vhdl::GeneratedModel>> r = vhdl::compile_source(text, "fuzz.vhd");
    if (!r.ok() && (r.error().at.line < 1 || r.error().at.col < 1 || r.error().message.empty()))
        __builtin_trap(); // every error has a place and a message
    return 0;
}
