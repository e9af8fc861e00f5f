// Vectors of doubles in the compiler's own vector arithmetic, for loops
// over many elements that do the same to each: every lane's operation is
// the scalar one, rounded the same, so a lane's result is the scalar
// code's to the bit. The functions are all inlined, so how a vector would
// be passed between them does not matter.
#ifndef AMS_SIM_COMMON_DOUBLE_LANES_H
#define AMS_SIM_COMMON_DOUBLE_LANES_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#pragma GCC diagnostic ignored "-Wpsabi"

namespace ams::lanes {

typedef double Lanes2 __attribute__((vector_size(16)));
typedef double Lanes4 __attribute__((vector_size(32)));
typedef double Lanes8 __attribute__((vector_size(64)));
template <class V>
using MaskOf = decltype(V{} < V{}); // all ones in a lane where true

template <class V>
[[gnu::always_inline]] inline V splat(double v)
{
    V out;
    for (size_t i = 0; i < sizeof(V) / sizeof(double); ++i)
        out[i] = v;
    return out;
}
template <class V>
[[gnu::always_inline]] inline V load(const double *p)
{
    V out;
    std::memcpy(&out, p, sizeof out);
    return out;
}
// where ? a : b, lane by lane
template <class V>
[[gnu::always_inline]] inline V select(MaskOf<V> where, V a, V b)
{
    return (V)(((MaskOf<V>)a & where) | ((MaskOf<V>)b & ~where));
}
// std::fabs
template <class V>
[[gnu::always_inline]] inline V magnitude(V v)
{
    MaskOf<V> bits;
    for (size_t i = 0; i < sizeof(V) / sizeof(double); ++i)
        bits[i] = INT64_MAX; // every bit but the sign
    return (V)((MaskOf<V>)v & bits);
}
// std::max(a, b) and std::min(a, b), NaN and signed zeros included
template <class V>
[[gnu::always_inline]] inline V larger(V a, V b)
{
    return select<V>(a < b, b, a);
}
template <class V>
[[gnu::always_inline]] inline V smaller(V a, V b)
{
    return select<V>(b < a, b, a);
}

// Whether every lane of a comparison holds
template <class V>
[[gnu::always_inline]] inline bool all_true(MaskOf<V> m)
{
    bool all = true;
    for (size_t i = 0; i < sizeof(V) / sizeof(double); ++i)
        all = all && m[i] != 0;
    return all;
}

} // namespace ams::lanes

#endif
