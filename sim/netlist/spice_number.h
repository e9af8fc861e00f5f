// Numbers as SPICE decks write them: a decimal number, an optional scale
// suffix (f p n u m k meg g t mil, any case) and unit letters that are
// ignored, so "10uF", "1kohm" and "2.5e-3s" all read.
#ifndef AMS_SIM_SPICE_NUMBER_H
#define AMS_SIM_SPICE_NUMBER_H

#include <optional>
#include <string_view>

namespace ams {

// The value of a whole token; nullopt when the token is not a finite number
// (no digits, junk after the letters, overflow).
std::optional<double> parse_spice_number(std::string_view token);

} // namespace ams

#endif
