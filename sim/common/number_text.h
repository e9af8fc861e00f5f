// Numbers as the writers and messages print them, in printf's forms (%.17g: every bit
// of a binary64 value; %.16e: the raw file's) but several times faster: a
// long run writes millions.
#ifndef AMS_SIM_COMMON_NUMBER_TEXT_H
#define AMS_SIM_COMMON_NUMBER_TEXT_H

#include <charconv>
#include <cstddef>
#include <string>

namespace ams {

// The most either form below writes, sign and exponent included.
constexpr size_t kNumberTextRoom = 32;
// v as %.17g and as %.16e write it, at out; returns the end. Exact digits
// from a 128-bit scaling, and to_chars for the rare value too near a
// rounding boundary to tell, for zeros and for non-finite values.
char *put_full_precision(char *out, double v);
char *put_raw_precision(char *out, double v);

// Appends v to out; returns out.
inline std::string &append_number(std::string &out, double v, std::chars_format format, int precision)
{
    char buf[40];
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, v, format, precision);
    return out.append(buf, r.ptr);
}

inline std::string full_precision(double v)
{
    char buf[kNumberTextRoom];
    return std::string(buf, put_full_precision(buf, v));
}

inline std::string raw_precision(double v)
{
    char buf[kNumberTextRoom];
    return std::string(buf, put_raw_precision(buf, v));
}

// Compact, as %.6g writes it, for labels and messages, e.g. "0.001": a
// transient labels every step with its time.
inline std::string format_number(double v)
{
    std::string s;
    return append_number(s, v, std::chars_format::general, 6);
}

} // namespace ams

#endif
