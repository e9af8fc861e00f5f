/*
 * Words the lines that ams-host puts on stderr. Errors and located notes share print_marked(),
 * which keeps a leading source location in front and writes the marker once, before the context;
 * warnings always start with the program's name. Notes remembers what it has shown, so a note that
 * comes back at other study points is only counted until repeats() tells the count.
 */
#include "cli/messages.h"

#include <cctype>
#include <iostream>

namespace ams {

namespace {

bool all_digits(const std::string &s, size_t b, size_t e)
{
    if (b >= e)
        return false;
    for (size_t i = b; i < e; ++i)
        if (!std::isdigit(static_cast<unsigned char>(s[i])))
            return false;
    return true;
}

// Length of a leading "file:line:column: " or 0.
size_t location_prefix(const std::string &m)
{
    const size_t col_end = m.find(": ");
    if (col_end == std::string::npos)
        return 0;
    // Searches backwards from the first ": ", so colons within the file name do no harm. In
    // "a.cir:12:5: bad", col_end is 10, c2 is 8 and c1 is 5; both fields are digits, so the length
    // is 12.
    const size_t c2 = m.rfind(':', col_end - 1);
    if (c2 == std::string::npos || c2 == 0)
        return 0;
    const size_t c1 = m.rfind(':', c2 - 1);
    if (c1 == std::string::npos || c1 == 0)
        return 0;
    if (!all_digits(m, c1 + 1, c2) || !all_digits(m, c2 + 1, col_end))
        return 0;
    return col_end + 2;
}

// Line breaks become spaces, so that one message stays one line on stderr.
std::string one_line(std::string s)
{
    for (char &c : s)
        if (c == '\n' || c == '\r')
            c = ' ';
    return s;
}

void print_marked(const std::string &raw, const std::string &marker, const std::string &context)
{
    const std::string m = one_line(raw);
    const size_t loc = location_prefix(m);
    // A marker already there is cut out and written again before the context: "a.cir:12:5: error:
    // bad" at a study point becomes "a.cir:12:5: error: point 3 of 12 (r=2k): bad".
    const bool marked = m.compare(loc, marker.size(), marker) == 0;
    const size_t rest = marked ? loc + marker.size() : loc;
    const std::string head = loc == 0 ? "ams-host: " : m.substr(0, loc);
    std::cerr << head << marker << context << m.substr(rest) << '\n';
}

} // namespace

void report_error(const std::string &message, const std::string &context) { print_marked(message, "error: ", context); }

void report_warning(const std::string &message, const std::string &context)
{
    const std::string line = one_line(message);
    // 9 is the length of "warning: ", dropped here because the marker is written again below.
    const std::string rest = line.rfind("warning: ", 0) == 0 ? line.substr(9) : line;
    std::cerr << "ams-host: warning: " << context << rest << '\n';
}

void Notes::located(const std::vector<std::string> &notes, const std::string &context)
{
    if (quiet_)
        return;
    for (const std::string &m : notes) {
        // The key is the note without its context, so the same text at another point counts as a
        // repeat. A note first shown without a context gets no counter, and its repeats are
        // dropped.
        if (shown_.insert(m).second) {
            print_marked(m, "note: ", context);
            if (!context.empty())
                repeated_.push_back({m, 0});
            continue;
        }
        for (auto &[note, more] : repeated_)
            if (note == m && !context.empty())
                ++more;
    }
}

void Notes::repeats()
{
    if (quiet_)
        return;
    for (auto &[note, more] : repeated_)
        if (more > 0)
            print_marked(note + " (the same at " + std::to_string(more) + " more point" + (more == 1 ? "" : "s") + ")",
                         "note: ", "");
    // Only the counters go; shown_ stays, so a note already told is not shown again afterwards.
    repeated_.clear();
}

void Notes::say(const std::string &message)
{
    if (!quiet_)
        std::cerr << "ams-host: " << message << '\n';
}

} // namespace ams
