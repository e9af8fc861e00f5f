// Where a loaded library lies in memory: its loadable segments. The host
// checks every pointer the plug-in hands it for code to call or tables to
// read against this before using it.
#ifndef AMS_SIM_PLUGINS_LIBRARY_IMAGE_H
#define AMS_SIM_PLUGINS_LIBRARY_IMAGE_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/expected.h"

namespace ams {

struct MemorySegment {
    uintptr_t begin;
    uintptr_t end; // one past the last byte
    bool executable;
};

class LibraryImage {
public:
    explicit LibraryImage(std::vector<MemorySegment> segments) : segments_(std::move(segments)) {}

    // The segments of a library that dlopen returned `handle` for.
    static Expected<LibraryImage> of(void *handle);

    // [p, p + size) lies inside one segment.
    bool holds_data(const void *p, size_t size) const;
    // fn points into an executable segment.
    template <class Fn>
    bool holds_code(Fn *fn) const
    {
        return holds_code_address(reinterpret_cast<uintptr_t>(fn));
    }

private:
    bool holds_code_address(uintptr_t a) const;
    std::vector<MemorySegment> segments_;
};

} // namespace ams

#endif
