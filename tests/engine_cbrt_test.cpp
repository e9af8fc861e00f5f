// The host's cbrt must be correctly rounded. Each result is checked with
// exact integer arithmetic: y is the nearest binary64 to cbrt(x) exactly
// when x lies between the cubes of the midpoints around y.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "ams_host_services.h"
#include "plugins/cube_root.h"

namespace {

// Unsigned big integer, little-endian 32-bit limbs: just enough to compare
// a 54-bit midpoint cubed against a binary64 scaled by powers of two.
struct Big {
    std::vector<uint32_t> limb;

    static Big of(uint64_t v) { return Big{{static_cast<uint32_t>(v), static_cast<uint32_t>(v >> 32)}}.trimmed(); }
    Big trimmed() const
    {
        Big b = *this;
        while (!b.limb.empty() && b.limb.back() == 0)
            b.limb.pop_back();
        return b;
    }
    Big times(const Big &o) const
    {
        std::vector<uint64_t> acc(limb.size() + o.limb.size() + 1, 0);
        for (size_t i = 0; i < limb.size(); ++i) {
            uint64_t carry = 0;
            for (size_t j = 0; j < o.limb.size(); ++j) {
                const uint64_t t = acc[i + j] + static_cast<uint64_t>(limb[i]) * o.limb[j] + carry;
                acc[i + j] = t & 0xffffffffu;
                carry = t >> 32;
            }
            acc[i + o.limb.size()] += carry;
        }
        Big r;
        for (uint64_t a : acc)
            r.limb.push_back(static_cast<uint32_t>(a));
        return r.trimmed();
    }
    Big shifted(int bits) const
    {
        Big r;
        r.limb.assign(static_cast<size_t>(bits / 32), 0);
        uint32_t carry = 0;
        const int s = bits % 32;
        for (uint32_t l : limb) {
            r.limb.push_back(s ? (l << s) | carry : l);
            carry = s ? l >> (32 - s) : 0;
        }
        r.limb.push_back(carry);
        return r.trimmed();
    }
    friend int compare(const Big &a, const Big &b)
    {
        if (a.limb.size() != b.limb.size())
            return a.limb.size() < b.limb.size() ? -1 : 1;
        for (size_t i = a.limb.size(); i-- > 0;)
            if (a.limb[i] != b.limb[i])
                return a.limb[i] < b.limb[i] ? -1 : 1;
        return 0;
    }
};

// Positive finite d = m * 2^e with integer m.
void split(double d, uint64_t &m, int &e)
{
    int exp2;
    const double f = std::frexp(d, &exp2);        // d = f * 2^exp2, f in [0.5, 1)
    m = static_cast<uint64_t>(std::ldexp(f, 53)); // exact: 53 significant bits at most
    e = exp2 - 53;
}

// Sign of (a * 2^ea) - (b * 2^eb).
int compare_scaled(const Big &a, int ea, const Big &b, int eb)
{
    const int lo = std::min(ea, eb);
    return compare(a.shifted(ea - lo), b.shifted(eb - lo));
}

// Sign of ((u + v) / 2)^3 - x, all positive binary64.
int midpoint_cubed_vs(double u, double v, double x)
{
    uint64_t mu, mv, mx;
    int eu, ev, ex;
    split(u, mu, eu);
    split(v, mv, ev);
    split(x, mx, ex);
    const int e = std::min(eu, ev);
    const Big sum = [&] {
        // mu * 2^(eu-e) + mv * 2^(ev-e); each fits in 64 bits once shifted.
        const Big a = Big::of(mu).shifted(eu - e), b = Big::of(mv).shifted(ev - e);
        Big r;
        uint64_t carry = 0;
        for (size_t i = 0; i < std::max(a.limb.size(), b.limb.size()); ++i) {
            const uint64_t t = carry + (i < a.limb.size() ? a.limb[i] : 0) + (i < b.limb.size() ? b.limb[i] : 0);
            r.limb.push_back(static_cast<uint32_t>(t));
            carry = t >> 32;
        }
        r.limb.push_back(static_cast<uint32_t>(carry));
        return r.trimmed();
    }();
    // ((sum * 2^e) / 2)^3 = sum^3 * 2^(3e - 3)
    return compare_scaled(sum.times(sum).times(sum), 3 * e - 3, Big::of(mx), ex);
}

// y is the correctly rounded cube root of x (x finite, nonzero).
::testing::AssertionResult is_correctly_rounded(double x, double y)
{
    if (std::signbit(x) != std::signbit(y))
        return ::testing::AssertionFailure() << "sign of cbrt(" << x << ") = " << y;
    const double ax = std::fabs(x), ay = std::fabs(y);
    if (!(ay > 0) || !std::isfinite(ay))
        return ::testing::AssertionFailure() << "cbrt(" << x << ") = " << y;
    const double below = std::nextafter(ay, 0.0), above = std::nextafter(ay, INFINITY);
    // No tie is possible: a 54-bit midpoint cubed is never a binary64.
    if (midpoint_cubed_vs(below, ay, ax) < 0 && midpoint_cubed_vs(ay, above, ax) > 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << std::hexfloat << "cbrt(" << x << ") = " << y << " is not the nearest";
}

double bits_to_double(uint64_t b)
{
    double d;
    std::memcpy(&d, &b, sizeof d);
    return d;
}

TEST(EngineCbrt, OracleRejectsANeighbour)
{
    // The check itself must tell one ulp apart.
    EXPECT_TRUE(is_correctly_rounded(27.0, 3.0));
    EXPECT_FALSE(is_correctly_rounded(27.0, std::nextafter(3.0, 4.0)));
    EXPECT_FALSE(is_correctly_rounded(0x1.90975fbde15bp-1, 0x1.d7c9cc9e6e064p-1));
}

TEST(EngineCbrt, HardCases)
{
    const double cases[] = {// exact cubes
                            27.0, -8.0, 1.0, 0.125, 0x1p-1050, 0x1p-1074, 0x1p+1023,
                            3.0 * 3.0 * 3.0 * 1024.0 * 1024.0 * 1024.0, 729.0 * 729.0 * 729.0, -1e24,
                            // where glibc's cbrt is one ulp off
                            0x1.90975fbde15bp-1, 0x1.f107a27529adp-6, -0x1.abb341875063dp+7, -0x1.dc8f042775a71p+4,
                            -0x1.14999f8114bd4p-2, 0x1.ac67471cc39b1p+6, 0x1.eb7817f86ead9p+0,
                            // range ends and subnormals
                            DBL_MAX, -DBL_MAX, DBL_MIN, DBL_TRUE_MIN, -DBL_TRUE_MIN, 0x1.fffffffffffffp-1023,
                            0x1.2345p-1060,
                            // just around exact cubes
                            std::nextafter(8.0, 9.0), std::nextafter(8.0, 7.0), std::nextafter(-27.0, 0.0)};
    for (double x : cases) {
        EXPECT_TRUE(is_correctly_rounded(x, ams::correctly_rounded_cbrt(x)));
        EXPECT_EQ(cbrt(x), ams::correctly_rounded_cbrt(x)); // the exported service
    }
    EXPECT_EQ(ams::correctly_rounded_cbrt(-8.0), -2.0);
    EXPECT_EQ(ams::correctly_rounded_cbrt(0x1p-1074), std::ldexp(1.0, -358));
}

TEST(EngineCbrt, SpecialValues)
{
    EXPECT_EQ(std::signbit(cbrt(0.0)), false);
    EXPECT_EQ(cbrt(0.0), 0.0);
    EXPECT_EQ(std::signbit(cbrt(-0.0)), true);
    EXPECT_EQ(cbrt(-0.0), 0.0);
    EXPECT_EQ(cbrt(INFINITY), INFINITY);
    EXPECT_EQ(cbrt(-INFINITY), -INFINITY);
    EXPECT_TRUE(std::isnan(cbrt(std::numeric_limits<double>::quiet_NaN())));
    EXPECT_TRUE(std::isnan(cbrt(-std::numeric_limits<double>::quiet_NaN())));
}

TEST(EngineCbrt, RandomArgumentsOverTheWholeRange)
{
    uint64_t s = 0x9e3779b97f4a7c15ull;
    int checked = 0;
    while (checked < 20000) {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        const double x = bits_to_double(s);
        if (!std::isfinite(x) || x == 0.0)
            continue;
        ASSERT_TRUE(is_correctly_rounded(x, cbrt(x)));
        ++checked;
    }
}

TEST(EngineCbrt, ThePluginsCbrtIsTheHosts)
{
    // A plug-in binds cbrt by name at load time; the executable's export
    // comes first in the global scope.
    using Fn = double (*)(double);
    auto fn = reinterpret_cast<Fn>(dlsym(RTLD_DEFAULT, "cbrt"));
    ASSERT_NE(fn, nullptr);
    EXPECT_EQ(fn(0x1.90975fbde15bp-1), 0x1.d7c9cc9e6e063p-1);
}

} // namespace
