// The bytes of a plug-in file (seeded with the real plug-in, which libFuzzer
// cuts short and flips bytes in) through the loader: a loaded plug-in or an
// error, never a crash of this process.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "fuzz_scratch.h"
#include "plugins/plugin_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A new name each time: the system loader knows a library by its file.
    static unsigned long count = 0;
    const std::string path = ams_fuzz::scratch_dir() + "/M" + std::to_string(++count) + ".so";
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
    (void)ams::load_plugin(path); // closed again when the result goes
    unlink(path.c_str());
    return 0;
}
