// The sections of a library file: `.lib NAME` ... `.endl [NAME]`, of which
// a deck's `.lib FILE NAME` reads one.
#ifndef AMS_SIM_NETLIST_LIBRARY_SECTIONS_H
#define AMS_SIM_NETLIST_LIBRARY_SECTIONS_H

#include <string>

namespace ams {

struct LibrarySection {
    enum class Result { Found, Missing, Unended };
    Result result = Result::Missing;
    // The file's text with every line outside the section (and its .lib and
    // .endl lines) blanked, so that the lines keep their numbers.
    std::string text;
    int header_line = 0; // Unended: the section's .lib line
};

LibrarySection library_section(const std::string &file_text, const std::string &section);

} // namespace ams

#endif
