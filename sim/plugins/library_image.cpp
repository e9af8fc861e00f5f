/*
 * Records where a loaded library's segments lie in memory and answers whether a range or a code
 * address falls inside them. LibraryImage::of takes the link map from the handle, and collect
 * picks the same object out of those dl_iterate_phdr visits and copies its loadable segments.
 */
#include "plugins/library_image.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>

namespace ams {

namespace {

struct Search {
    const link_map *map;
    std::vector<MemorySegment> segments;
    bool found = false;
};

// Returning 0 moves on to the next object, 1 ends the walk. Null names compare as empty strings.
int collect(dl_phdr_info *info, size_t, void *data)
{
    auto *s = static_cast<Search *>(data);
    const char *name = info->dlpi_name ? info->dlpi_name : "";
    const char *wanted = s->map->l_name ? s->map->l_name : "";
    if (info->dlpi_addr != s->map->l_addr || std::strcmp(name, wanted) != 0)
        return 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const auto &ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD || ph.p_memsz == 0)
            continue;
        const uintptr_t begin = info->dlpi_addr + ph.p_vaddr;
        s->segments.push_back(MemorySegment{begin, begin + ph.p_memsz, (ph.p_flags & PF_X) != 0});
    }
    s->found = true;
    return 1;
}

} // namespace

Expected<LibraryImage> LibraryImage::of(void *handle)
{
    link_map *map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map)
        return Error{"cannot tell where the library was loaded"};
    Search search{map, {}};
    dl_iterate_phdr(collect, &search);
    if (!search.found || search.segments.empty())
        return Error{"cannot find the library's segments"};
    return LibraryImage(std::move(search.segments));
}

// The range must fit within a single segment. For a segment from 0x1000 to 0x2000, 0x20 bytes at
// 0x1ff0 are refused, as only 0x10 remain; subtracting avoids a sum that could wrap.
bool LibraryImage::holds_data(const void *p, size_t size) const
{
    const auto a = reinterpret_cast<uintptr_t>(p);
    for (const MemorySegment &s : segments_)
        if (a >= s.begin && a <= s.end && size <= s.end - a)
            return true;
    return false;
}

bool LibraryImage::holds_code_address(uintptr_t a) const
{
    for (const MemorySegment &s : segments_)
        if (s.executable && a >= s.begin && a < s.end)
            return true;
    return false;
}

} // namespace ams
