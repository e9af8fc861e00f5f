// The matrix pattern of an RC ladder's stages, for the benchmarks that
// factor it in process: each stage coupled to itself and its neighbours,
// stage k being unknown node[k].
#ifndef AMS_BENCH_LADDER_PATTERN_H
#define AMS_BENCH_LADDER_PATTERN_H

#include <cstddef>
#include <vector>

#include "linear/sparse_solver.h"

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

} // namespace bench

#endif
