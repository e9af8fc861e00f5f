// Bitwise comparison of doubles and ac_complex values for tests: signed
// zeros differ, any NaN matches any NaN unless the payload must pass through.
#ifndef TESTS_BITS_H
#define TESTS_BITS_H

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>

#include "ac_functions.h"

// Compares doubles by their 64-bit patterns and reports mismatches through GoogleTest. Each macro
// at the end passes a pair of values to a predicate formatter, which decides through same_double
// and, on failure, prints both values with describe. Complex values are compared one part at a
// time, so both parts must match. The functions share no state.
inline uint64_t bits_of(double d)
{
    // Copying the bytes is well defined, whereas reading the double through an integer pointer
    // would break the aliasing rules.
    uint64_t u;
    std::memcpy(&u, &d, sizeof u);
    return u;
}

inline double from_bits(uint64_t u)
{
    // The bits are kept, not converted: 0x8000000000000000 gives -0.0, not a large number.
    double d;
    std::memcpy(&d, &u, sizeof d);
    return d;
}

inline ac_complex cx(double re, double im)
{
    ac_complex z;
    z.re = re;
    z.im = im;
    return z;
}

inline std::string describe(double d)
{
    char buf[96];
    // Seventeen significant digits tell any two finite doubles apart; the hex pattern also shows
    // NaN payloads. The cast matches %llx where uint64_t is unsigned long.
    std::snprintf(buf, sizeof buf, "%.17g [%a, 0x%016llx]", d, d, static_cast<unsigned long long>(bits_of(d)));
    return buf;
}

inline std::string describe(ac_complex z) { return "(" + describe(z.re) + ", " + describe(z.im) + ")"; }

inline std::ostream &operator<<(std::ostream &os, const ac_complex &z) { return os << describe(z); }

enum class NanMatch { AnyNan, Payload };

inline bool same_double(double expected, double actual, NanMatch nan = NanMatch::AnyNan)
{
    // If just one side is NaN, the pattern comparison below fails, since no number shares a NaN's
    // pattern.
    if (nan == NanMatch::AnyNan && std::isnan(expected) && std::isnan(actual))
        return true;
    return bits_of(expected) == bits_of(actual);
}

inline ::testing::AssertionResult DoubleBitsEq(const char *expected_expr, const char *actual_expr, double expected,
                                               double actual)
{
    if (same_double(expected, actual))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual_expr << " is " << describe(actual) << "\n  expected "
                                         << expected_expr << " = " << describe(expected);
}

// The NaN rule applies to each part separately: under AnyNan, (NaN, 1) still differs from (NaN,
// 2).
inline ::testing::AssertionResult complex_bits_eq(const char *expected_expr, const char *actual_expr,
                                                  ac_complex expected, ac_complex actual, NanMatch nan)
{
    if (same_double(expected.re, actual.re, nan) && same_double(expected.im, actual.im, nan))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual_expr << " is\n    " << describe(actual) << "\n  expected "
                                         << expected_expr << " =\n    " << describe(expected);
}

// EXPECT_PRED_FORMAT2 calls its formatter with two expression texts and two values, so the NaN
// rule has to be fixed in a wrapper.
inline ::testing::AssertionResult ComplexBitsEq(const char *e, const char *a, ac_complex expected, ac_complex actual)
{
    return complex_bits_eq(e, a, expected, actual, NanMatch::AnyNan);
}

inline ::testing::AssertionResult ComplexPayloadEq(const char *e, const char *a, ac_complex expected, ac_complex actual)
{
    return complex_bits_eq(e, a, expected, actual, NanMatch::Payload);
}

// Expected comes first; swapping the arguments leaves the verdict unchanged but mislabels the
// failure message.
#define EXPECT_DOUBLE_BITS(expected, actual) EXPECT_PRED_FORMAT2(DoubleBitsEq, expected, actual)
#define EXPECT_COMPLEX_BITS(expected, actual) EXPECT_PRED_FORMAT2(ComplexBitsEq, expected, actual)
// NaN payloads and signs must match too.
#define EXPECT_COMPLEX_PAYLOAD(expected, actual) EXPECT_PRED_FORMAT2(ComplexPayloadEq, expected, actual)

#endif
