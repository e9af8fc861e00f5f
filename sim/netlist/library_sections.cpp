/*
 * Cuts one named section out of a library's text in a single pass over its lines. The section's
 * lines are copied and each other line, the two marks included, leaves a bare newline, so a line
 * number in the result is one in the file. The text is handed over only once the section's end was
 * seen.
 */
#include "netlist/library_sections.h"

#include <sstream>
#include <vector>

#include "common/names.h"

namespace ams {

namespace {

// The blank-separated words of a line up to a comment, quotes taken off.
std::vector<std::string> words_of(const std::string &line)
{
    std::vector<std::string> words;
    std::istringstream in(line.substr(0, line.find_first_of(";$")));
    for (std::string w; in >> w;) {
        if (w.size() >= 2 && (w.front() == '\'' || w.front() == '"') && w.back() == w.front())
            w = w.substr(1, w.size() - 2);
        words.push_back(w);
    }
    return words;
}

} // namespace

LibrarySection library_section(const std::string &file_text, const std::string &section)
{
    LibrarySection out;
    std::istringstream in(file_text);
    std::string text;
    bool inside = false, done = false;
    int line_no = 0;
    for (std::string line; std::getline(in, line);) {
        ++line_no;
        const std::vector<std::string> w = words_of(line);
        const std::string head = w.empty() ? "" : lower_case(w[0]);
        // Two words are needed: ".lib tt" opens a section, whereas ".lib models.lib tt" has three.
        // Once done is set, a later section of the same name stays blank.
        if (!inside && !done && head == ".lib" && w.size() == 2 && same_name(w[1], section)) {
            inside = true;
            out.header_line = line_no;
            text += '\n';
            continue;
        }
        if (inside && head == ".endl") {
            inside = false;
            done = true;
            text += '\n';
            continue;
        }
        text += inside ? line + '\n' : std::string("\n");
    }
    out.result = done     ? LibrarySection::Result::Found
                 : inside ? LibrarySection::Result::Unended
                          : LibrarySection::Result::Missing;
    if (done)
        out.text = std::move(text);
    return out;
}

} // namespace ams
