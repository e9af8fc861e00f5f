// Positions in a caller's table of names, found by name regardless of ASCII
// case. Open addressing over 32-bit positions with their hashes beside
// them, so a probe seldom reads the table: a million names cost a few
// megabytes and no allocation each; the names themselves stay in the table.
#ifndef AMS_SIM_COMMON_NAME_INDEX_H
#define AMS_SIM_COMMON_NAME_INDEX_H

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "common/names.h"
#include "common/prefetch.h"

namespace ams {

class NameIndex {
public:
    static constexpr int kNone = -1;

    // name_of(position) is the table's name at that position.
    template <class NameOf>
    int find(std::string_view name, NameOf name_of) const
    {
        if (slots_.empty())
            return kNone;
        const uint32_t h = hash(name);
        for (size_t i = h & mask(); slots_[i].position != kEmpty; i = (i + 1) & mask())
            if (slots_[i].hash == h && same(name_of(static_cast<int>(slots_[i].position)), name))
                return static_cast<int>(slots_[i].position);
        return kNone;
    }

    // Adds `position` under `name` unless the name is there already; returns
    // the position the name then has.
    template <class NameOf>
    int insert(std::string_view name, int position, NameOf name_of)
    {
        if (2 * (count_ + 1) > slots_.size())
            grow();
        const uint32_t h = hash(name);
        size_t i = h & mask();
        for (; slots_[i].position != kEmpty; i = (i + 1) & mask())
            if (slots_[i].hash == h && same(name_of(static_cast<int>(slots_[i].position)), name))
                return static_cast<int>(slots_[i].position);
        slots_[i] = Slot{static_cast<uint32_t>(position), h};
        ++count_;
        return position;
    }

    // Brings the slot where a probe for `name` starts into the cache, ahead
    // of the find or insert that will want it: in a large table that probe
    // misses the cache, and a loop over many names can wait for them all at
    // once instead of one after another.
    void prefetch(std::string_view name) const
    {
        if (!slots_.empty())
            prefetch_line(&slots_[hash(name) & mask()]);
    }

    size_t size() const { return count_; }

    // Room for `count` names without growing.
    void reserve(size_t count)
    {
        size_t want = 16;
        while (want < 2 * count)
            want *= 2;
        if (want > slots_.size())
            rehash(want);
    }

    static char lower(char c) { return lower_char(c); }
    static bool same(std::string_view a, std::string_view b) { return same_name(a, b); }

private:
    static constexpr uint32_t kEmpty = UINT32_MAX;
    struct Slot {
        uint32_t position = kEmpty;
        uint32_t hash = 0;
    };

    static uint32_t hash(std::string_view s)
    {
        uint64_t h = 1469598103934665603ull; // FNV-1a
        for (char c : s) {
            h ^= static_cast<unsigned char>(lower(c));
            h *= 1099511628211ull;
        }
        return static_cast<uint32_t>(h ^ (h >> 32));
    }
    size_t mask() const { return slots_.size() - 1; }

    void grow() { rehash(slots_.empty() ? 16 : 2 * slots_.size()); }

    void rehash(size_t size)
    {
        std::vector<Slot> old;
        old.swap(slots_);
        slots_.assign(size, Slot{});
        for (const Slot &s : old) {
            if (s.position == kEmpty)
                continue;
            size_t i = s.hash & mask();
            while (slots_[i].position != kEmpty)
                i = (i + 1) & mask();
            slots_[i] = s;
        }
    }

    std::vector<Slot> slots_; // a power of two of them, at most half full
    size_t count_ = 0;
};

} // namespace ams

#endif
