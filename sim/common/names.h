// Names compare regardless of ASCII case, as decks write them; the host
// runs in the "C" locale, where that is std::tolower's rule too.
#ifndef AMS_SIM_COMMON_NAMES_H
#define AMS_SIM_COMMON_NAMES_H

#include <string>
#include <string_view>

namespace ams {

inline char lower_char(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string lower_case(std::string s)
{
    for (char &c : s)
        c = lower_char(c);
    return s;
}

inline bool same_name(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t k = 0; k < a.size(); ++k)
        if (lower_char(a[k]) != lower_char(b[k]))
            return false;
    return true;
}

// Whether `s` begins (ends) with `part`, regardless of case.
inline bool starts_with_name(std::string_view s, std::string_view part)
{
    return s.size() >= part.size() && same_name(s.substr(0, part.size()), part);
}
inline bool ends_with_name(std::string_view s, std::string_view part)
{
    return s.size() >= part.size() && same_name(s.substr(s.size() - part.size()), part);
}

} // namespace ams

#endif
