// An infinity or NaN has every exponent bit set. Told from the bits, with
// no branch, so that a loop over many values can gather the answers and
// look closer only when one is not finite.
#ifndef AMS_SIM_COMMON_FINITE_BITS_H
#define AMS_SIM_COMMON_FINITE_BITS_H

#include <cstdint>
#include <cstring>

namespace ams {

// 1 for an infinity or NaN, else 0.
inline uint64_t not_finite_bit(double v)
{
    constexpr uint64_t kExponent = 0x7ff0000000000000ull;
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return static_cast<uint64_t>((bits & kExponent) == kExponent);
}

} // namespace ams

#endif
