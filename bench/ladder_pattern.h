// The matrix of an RC ladder's stages, for the benchmarks that factor it
// in process: its pattern (each stage coupled to itself and its
// neighbours, stage k being unknown node[k]) and its conductances.
#ifndef AMS_BENCH_LADDER_PATTERN_H
#define AMS_BENCH_LADDER_PATTERN_H

#include <cstddef>
#include <vector>

#include "linear/sparse_pattern.h"

namespace bench {

inline ams::SparsePattern ladder_pattern(const std::vector<int> &node)
{
    const int n = static_cast<int>(node.size());
    ams::SparsePattern pattern(n);
    for (int k = 0; k < n; ++k) {
        const int i = node[static_cast<size_t>(k)];
        pattern.add(i, i);
        if (k + 1 < n) {
            const int j = node[static_cast<size_t>(k) + 1];
            pattern.add(i, j);
            pattern.add(j, i);
        }
    }
    pattern.finalize();
    return pattern;
}

// Stage k to k + 1 through 1k, stage 0 driven through 1 ohm: f(i, j, g)
// for the entry of stages i and j, a diagonal's g the sum of its stage's
// conductances. Each benchmark adds the capacitors (1n to ground) in its
// own form.
template <class F>
void ladder_conductances(int n, F f)
{
    for (int k = 0; k < n; ++k) {
        f(k, k, (k > 0 ? 1e-3 : 1.0) + (k + 1 < n ? 1e-3 : 0.0));
        if (k + 1 < n) {
            f(k, k + 1, -1e-3);
            f(k + 1, k, -1e-3);
        }
    }
}

} // namespace bench

#endif
