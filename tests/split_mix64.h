// A small deterministic generator (SplitMix64) for operand sets that must be
// the same on every run and machine.
#ifndef TESTS_SPLIT_MIX64_H
#define TESTS_SPLIT_MIX64_H

#include <cstddef>
#include <cstdint>

struct SplitMix64 {
    uint64_t state;

    uint64_t next()
    {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [0, 1), 53 random bits.
    double unit() { return static_cast<double>(next() >> 11) * 0x1p-53; }
    size_t below(size_t n) { return static_cast<size_t>(next() % n); }
};

#endif
