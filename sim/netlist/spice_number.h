// Numbers as SPICE decks write them: a sign, digits with an optional
// decimal point and an optional exponent (e or E, then digits), then letters
// only: a scale suffix (f p n u m k meg g t mil, any case) read from the
// first letters and unit letters after it, which are ignored. So "10uF",
// "1kohm", "2.5e-3s" and "0.1ERcs" (an E without digits is a letter) read;
// a digit, point or sign after the letters, a second number as in "1x2" or
// "1k2", makes the token no number.
#ifndef AMS_SIM_NETLIST_SPICE_NUMBER_H
#define AMS_SIM_NETLIST_SPICE_NUMBER_H

#include <optional>
#include <string_view>

namespace ams {

enum class NumberFault { NoDigits, AfterLetters, OutOfRange };

// The value of a whole token; nullopt when the token is not a finite number,
// with the reason in `fault` when given.
std::optional<double> parse_spice_number(std::string_view token, NumberFault *fault = nullptr);

// "only letters may follow a number" and the like, for messages.
const char *describe(NumberFault fault);

} // namespace ams

#endif
