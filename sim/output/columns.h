// The columns of the tabular writers: the scale columns, then the signals.
#ifndef AMS_SIM_OUTPUT_COLUMNS_H
#define AMS_SIM_OUTPUT_COLUMNS_H

#include <string>
#include <vector>

#include "results/results.h"

namespace ams {

// Column names of the signals, as the tabular writers head them: a complex
// signal takes two, "re(NAME)" and "im(NAME)".
std::vector<std::string> value_columns(const ResultShape &r);
// The columns before the signals in a sweep's table: the scale (named
// "point" when it has no name) and, for a nested .dc, the outer source.
std::vector<std::string> scale_columns(const ResultShape &r);

} // namespace ams

#endif
