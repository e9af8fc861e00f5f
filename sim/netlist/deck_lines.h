// The logical lines of a deck: title, comments and continuations resolved,
// .include files read in place, .control blocks skipped, reading stopped at
// .end.
#ifndef AMS_SIM_NETLIST_DECK_LINES_H
#define AMS_SIM_NETLIST_DECK_LINES_H

#include <string>
#include <vector>

#include "common/expected.h"
#include "netlist/lexer.h"

namespace ams {

struct DeckLines {
    std::string title;
    std::vector<Line> lines;
    std::vector<std::string> notes;
};

Expected<DeckLines> read_deck_lines(const std::string &text, const std::string &path);

// A regular file's whole content; false with the reason otherwise.
bool read_whole_file(const std::string &path, std::string &text, std::string &why);

// `name` as written beside `from_file`: absolute names stay, relative ones
// are taken from the folder of the file that names them.
std::string beside(const std::string &from_file, const std::string &name);

} // namespace ams

#endif
