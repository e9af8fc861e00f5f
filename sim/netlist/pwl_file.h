// PWL FILE=name: the time-value pairs of a piecewise-linear source kept in a
// text or CSV file.
#ifndef AMS_SIM_NETLIST_PWL_FILE_H
#define AMS_SIM_NETLIST_PWL_FILE_H

#include <string>
#include <vector>

#include "common/expected.h"
#include "netlist/lexer.h"

namespace ams {

// One pair a line, time then value, separated by blanks, tabs, a comma or a
// semicolon, numbers as in decks (1m, 2.5k). Blank lines and lines that
// start with * # ; or // are skipped, and so is a first line of words (a
// CSV header). With `column` (a number from 1, or a name in the header)
// the time is the first field and the value that column's. `name` is taken
// beside the file that writes it; errors name the token when the file
// cannot be read, else the file, line and column.
Expected<std::vector<double>> read_pwl_file(const Token &name, const Token *column = nullptr);

} // namespace ams

#endif
