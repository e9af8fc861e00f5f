// Small helpers the benchmark programs share: the median of their runs and
// counts read from the command line.
#ifndef AMS_BENCH_BENCH_NUMBERS_H
#define AMS_BENCH_BENCH_NUMBERS_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace bench {

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : 0.5 * (v[m - 1] + v[m]);
}

// A whole count written as 1000, 1e5 or 2.5e6, within [1, limit].
inline bool parse_count(const char *text, double limit, long &out)
{
    char *end = nullptr;
    const double v = std::strtod(text, &end);
    if (end == text || *end != '\0' || !(v >= 1.0 && v <= limit) || v != std::floor(v))
        return false;
    out = static_cast<long>(v);
    return true;
}

} // namespace bench

#endif
