// Numbers as the writers and messages print them, in printf's forms (%.17g: every bit
// of a binary64 value; %.16e: the raw file's) but through to_chars, which
// writes the same text several times faster: a long run writes millions.
#ifndef AMS_SIM_COMMON_NUMBER_TEXT_H
#define AMS_SIM_COMMON_NUMBER_TEXT_H

#include <charconv>
#include <string>

namespace ams {

// Appends v to out; returns out.
inline std::string &append_number(std::string &out, double v, std::chars_format format, int precision)
{
    char buf[40];
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, v, format, precision);
    return out.append(buf, r.ptr);
}

inline std::string full_precision(double v)
{
    std::string s;
    return append_number(s, v, std::chars_format::general, 17);
}

inline std::string raw_precision(double v)
{
    std::string s;
    return append_number(s, v, std::chars_format::scientific, 16);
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
