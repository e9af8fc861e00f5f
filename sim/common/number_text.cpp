#include "common/number_text.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace ams {

namespace {

// 10^k as a 128-bit mantissa (top bit set), truncated, times 2^exp2: close
// enough that v * 10^k lands within 2^-63 of its exact value, below it.
struct Power10 {
    uint64_t hi, lo;
    int exp2;
};

// k spans the 17-digit scale of every double, subnormals included, and the
// one-lower first guess of the exponent.
constexpr int kLowestK = -292;
constexpr int kHighestK = 341;

// Little-endian 32-bit words.
using BigInt = std::vector<uint32_t>;

int bit_length(const BigInt &x)
{
    for (size_t w = x.size(); w-- > 0;)
        if (x[w] != 0) {
            int bits = 32;
            while (!(x[w] >> (bits - 1)))
                --bits;
            return static_cast<int>(w * 32) + bits;
        }
    return 0;
}

uint32_t bit_at(const BigInt &x, int i)
{
    if (i < 0)
        return 0;
    const size_t w = static_cast<size_t>(i) / 32;
    return w < x.size() ? (x[w] >> (i % 32)) & 1u : 0u;
}

// The top 128 bits of x (shifted up when it has fewer); exp2 from x's
// lowest bit kept.
Power10 top_bits(const BigInt &x, int scale2)
{
    const int len = bit_length(x);
    Power10 p{0, 0, len - 128 + scale2};
    for (int i = 0; i < 128; ++i) {
        const uint64_t bit = bit_at(x, len - 1 - i);
        if (i < 64)
            p.hi |= bit << (63 - i);
        else
            p.lo |= bit << (127 - i);
    }
    return p;
}

std::vector<Power10> make_powers()
{
    std::vector<Power10> powers(kHighestK - kLowestK + 1);
    BigInt x{1};
    for (int k = 0; k <= kHighestK; ++k) {
        powers[static_cast<size_t>(k - kLowestK)] = top_bits(x, 0);
        uint64_t carry = 0;
        for (uint32_t &w : x) {
            const uint64_t t = uint64_t{w} * 10 + carry;
            w = static_cast<uint32_t>(t);
            carry = t >> 32;
        }
        if (carry)
            x.push_back(static_cast<uint32_t>(carry));
    }
    // floor(2^N / 10^j) for every j, by repeated division (each floor is the
    // floor of the whole quotient); 10^292 < 2^971 leaves 128 bits and more.
    constexpr int kN = 1120;
    BigInt y(kN / 32 + 1, 0);
    y.back() = 1u << (kN % 32);
    for (int j = 1; j <= -kLowestK; ++j) {
        uint64_t rest = 0;
        for (size_t w = y.size(); w-- > 0;) {
            const uint64_t t = (rest << 32) | y[w];
            y[w] = static_cast<uint32_t>(t / 10);
            rest = t % 10;
        }
        powers[static_cast<size_t>(-j - kLowestK)] = top_bits(y, -kN);
    }
    return powers;
}

const Power10 &power10(int k)
{
    static const std::vector<Power10> powers = make_powers();
    return powers[static_cast<size_t>(k - kLowestK)];
}

struct Product128 {
    uint64_t hi, lo;
};

Product128 multiply(uint64_t a, uint64_t b)
{
#ifdef __SIZEOF_INT128__
    const unsigned __int128 p = static_cast<unsigned __int128>(a) * b;
    return {static_cast<uint64_t>(p >> 64), static_cast<uint64_t>(p)};
#else
    const uint64_t a0 = a & 0xffffffffu, a1 = a >> 32, b0 = b & 0xffffffffu, b1 = b >> 32;
    const uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    const uint64_t mid = (p00 >> 32) + (p01 & 0xffffffffu) + (p10 & 0xffffffffu);
    return {p11 + (p01 >> 32) + (p10 >> 32) + (mid >> 32), (mid << 32) | (p00 & 0xffffffffu)};
#endif
}

int highest_bit(uint64_t m)
{
    int top = 63;
    while (!(m >> top))
        --top;
    return top;
}

// floor(log10(2^e)) for |e| < 1700.
int floor_log10_pow2(int e)
{
    const long long scaled = static_cast<long long>(e) * 78913;
    return static_cast<int>(scaled >= 0 ? scaled >> 18 : -((-scaled + (1 << 18) - 1) >> 18));
}

constexpr uint64_t kTen16 = 10000000000000000ull;
constexpr uint64_t kTen17 = 100000000000000000ull;

// v > 0, finite: v = digits * 10^(exp10 - 16) rounded to nearest, 10^16 <=
// digits < 10^17. False when the exact value lies too near a rounding
// boundary to tell from 128 bits, which the caller leaves to to_chars.
bool seventeen_digits(double v, uint64_t &digits, int &exp10)
{
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    const int biased = static_cast<int>(bits >> 52);
    uint64_t m = bits & ((uint64_t{1} << 52) - 1);
    int e2 = -1074;
    if (biased != 0) {
        m |= uint64_t{1} << 52;
        e2 = biased - 1075;
    }
    const int top = biased != 0 ? 52 : highest_bit(m);
    int e10 = floor_log10_pow2(e2 + top); // exp10 or one less
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int k = 16 - e10;
        if (k < kLowestK || k > kHighestK)
            return false;
        const Power10 &p = power10(k);
        // m * p: 192 bits, w2:w1:w0.
        const Product128 high = multiply(m, p.hi), low = multiply(m, p.lo);
        const uint64_t w0 = low.lo;
        const uint64_t w1 = high.lo + low.hi;
        const uint64_t w2 = high.hi + (w1 < high.lo ? 1 : 0);
        // v * 10^k = m * p * 2^-shift.
        const int shift = -(e2 + p.exp2);
        if (shift < 64 || shift > 128)
            return false;
        const int r = shift - 64;
        const uint64_t fraction = r == 0 ? w0 : (w1 << (64 - r)) | (w0 >> r);
        const uint64_t whole_hi = r == 64 ? 0 : w2 >> r;
        const uint64_t whole = r == 0 ? w1 : r == 64 ? w2 : (w2 << (64 - r)) | (w1 >> r);
        if (whole_hi != 0 || whole >= kTen17) {
            ++e10;
            continue;
        }
        if (whole < kTen16) {
            --e10;
            continue;
        }
        // The exact value lies in [whole + fraction, that + 2^-63].
        constexpr uint64_t kHalf = uint64_t{1} << 63;
        if (fraction > kHalf) {
            digits = whole + 1;
        } else if (fraction < kHalf - 2) {
            digits = whole;
        } else {
            return false;
        }
        exp10 = e10;
        if (digits == kTen17) {
            digits = kTen16;
            ++exp10;
        }
        return true;
    }
    return false;
}

const char kPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                      "8081828384858687888990919293949596979899";

// y < 10^8 as 8 digits: halves, then pairs, each split independent of the
// others (a chain of divisions by 100 would wait on each one).
void put_eight(char *out, uint32_t y)
{
    const uint32_t high = y / 10000, low = y % 10000;
    std::memcpy(out, kPairs + 2 * (high / 100), 2);
    std::memcpy(out + 2, kPairs + 2 * (high % 100), 2);
    std::memcpy(out + 4, kPairs + 2 * (low / 100), 2);
    std::memcpy(out + 6, kPairs + 2 * (low % 100), 2);
}

// The 17 digits of 10^16 <= digits < 10^17.
void put_digits(char *out, uint64_t digits)
{
    const uint64_t head = digits / 100000000u; // 9 digits
    out[0] = static_cast<char>('0' + head / 100000000u);
    put_eight(out + 1, static_cast<uint32_t>(head % 100000000u));
    put_eight(out + 9, static_cast<uint32_t>(digits % 100000000u));
}

char *put_exponent(char *out, int e)
{
    *out++ = 'e';
    *out++ = e < 0 ? '-' : '+';
    unsigned u = static_cast<unsigned>(e < 0 ? -e : e);
    if (u >= 100) {
        *out++ = static_cast<char>('0' + u / 100);
        u %= 100;
    }
    *out++ = static_cast<char>('0' + u / 10);
    *out++ = static_cast<char>('0' + u % 10);
    return out;
}

char *fallback(char *out, double v, std::chars_format format, int precision)
{
    return std::to_chars(out, out + kNumberTextRoom, v, format, precision).ptr;
}

// The sign, then v's 17 significant digits into d and its decimal exponent
// into e; false (and nothing written) for zero, a value that is not finite
// or one whose digits this scaling cannot tell exactly.
bool sign_and_digits(char *&out, double v, char (&d)[17], int &e)
{
    uint64_t digits;
    if (!(v != 0.0 && v - v == 0.0) || !seventeen_digits(v < 0.0 ? -v : v, digits, e))
        return false;
    if (v < 0.0)
        *out++ = '-';
    put_digits(d, digits);
    return true;
}

} // namespace

char *put_full_precision(char *out, double v)
{
    char d[17];
    int e;
    if (!sign_and_digits(out, v, d, e))
        return fallback(out, v, std::chars_format::general, 17);
    int n = 17;
    while (n > 1 && d[n - 1] == '0')
        --n;
    if (e < -4 || e >= 17) {
        *out++ = d[0];
        if (n > 1) {
            *out++ = '.';
            std::memcpy(out, d + 1, static_cast<size_t>(n - 1));
            out += n - 1;
        }
        return put_exponent(out, e);
    }
    if (e < 0) {
        *out++ = '0';
        *out++ = '.';
        for (int i = -1; i > e; --i)
            *out++ = '0';
        std::memcpy(out, d, static_cast<size_t>(n));
        return out + n;
    }
    const int whole = e + 1;
    for (int i = 0; i < whole; ++i)
        *out++ = i < n ? d[i] : '0';
    if (n > whole) {
        *out++ = '.';
        std::memcpy(out, d + whole, static_cast<size_t>(n - whole));
        out += n - whole;
    }
    return out;
}

char *put_raw_precision(char *out, double v)
{
    char d[17];
    int e;
    if (!sign_and_digits(out, v, d, e))
        return fallback(out, v, std::chars_format::scientific, 16);
    *out++ = d[0];
    *out++ = '.';
    std::memcpy(out, d + 1, 16);
    return put_exponent(out + 16, e);
}

} // namespace ams
