#include "netlist/spice_number.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/names.h"

namespace ams {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

// Scale of the letters after the mantissa; SPICE reads only the suffix and
// skips the rest, so "meg" must be tried before "m" and "mil" before both.
double suffix_scale(std::string_view letters)
{
    if (starts_with_name(letters, "meg"))
        return 1e6;
    if (starts_with_name(letters, "mil"))
        return 25.4e-6;
    if (letters.empty())
        return 1.0;
    switch (lower_char(letters[0])) {
    case 'f':
        return 1e-15;
    case 'p':
        return 1e-12;
    case 'n':
        return 1e-9;
    case 'u':
        return 1e-6;
    case 'm':
        return 1e-3;
    case 'k':
        return 1e3;
    case 'g':
        return 1e9;
    case 't':
        return 1e12;
    default:
        return 1.0; // a unit such as V, A, ohm, s, Hz
    }
}

} // namespace

const char *describe(NumberFault fault)
{
    switch (fault) {
    case NumberFault::AfterLetters:
        return "only unit letters may follow a number";
    case NumberFault::OutOfRange:
        return "out of the range of numbers";
    default:
        return "not a number";
    }
}

std::optional<double> parse_spice_number(std::string_view token, NumberFault *fault)
{
    auto fail = [&](NumberFault f) -> std::optional<double> {
        if (fault)
            *fault = f;
        return std::nullopt;
    };
    size_t i = 0;
    const size_t n = token.size();
    if (i < n && (token[i] == '+' || token[i] == '-'))
        ++i;
    size_t digits = 0;
    uint64_t whole = 0;
    while (i < n && is_digit(token[i])) {
        whole = whole * 10 + static_cast<uint64_t>(token[i] - '0'); // wraps past 19 digits, unused then
        ++i;
        ++digits;
    }
    bool exact = digits <= 15; // a whole number below 1e15 is exact in a double
    if (i < n && token[i] == '.') {
        exact = false;
        ++i;
        while (i < n && is_digit(token[i])) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return fail(NumberFault::NoDigits);
    // An exponent needs digits; "1e" or "2ex" leave the 'e' to the unit letters.
    if (i < n && (token[i] == 'e' || token[i] == 'E')) {
        size_t j = i + 1;
        if (j < n && (token[j] == '+' || token[j] == '-'))
            ++j;
        if (j < n && is_digit(token[j])) {
            while (j < n && is_digit(token[j]))
                ++j;
            i = j;
            exact = false;
        }
    }
    std::string_view letters = token.substr(i);
    for (char c : letters)
        if (!is_letter(c))
            return fail(NumberFault::AfterLetters);
    // strtod's value of such a mantissa, without its cost.
    double mantissa = static_cast<double>(whole);
    if (exact && token[0] == '-')
        mantissa = -mantissa;
    if (!exact)
        mantissa = std::strtod(std::string(token.substr(0, i)).c_str(), nullptr);
    const double value = mantissa * suffix_scale(letters);
    if (!std::isfinite(value))
        return fail(NumberFault::OutOfRange);
    return value;
}

} // namespace ams
