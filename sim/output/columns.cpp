/*
 * Builds the header names for tabular output from the shape of a result, before any point is
 * known.
 */
#include "output/columns.h"

namespace ams {

std::vector<std::string> value_columns(const ResultShape &r)
{
    std::vector<std::string> names;
    for (const Signal &s : r.signals) {
        // CsvWriter::add writes the real part before the imaginary one, so the names must keep
        // this order.
        if (r.is_complex) {
            names.push_back("re(" + s.name + ")");
            names.push_back("im(" + s.name + ")");
        } else {
            names.push_back(s.name);
        }
    }
    return names;
}

std::vector<std::string> scale_columns(const ResultShape &r)
{
    std::vector<std::string> names{r.scale_name.empty() ? std::string("point") : r.scale_name};
    if (!r.outer_name.empty())
        names.push_back(r.outer_name);
    return names;
}

} // namespace ams
