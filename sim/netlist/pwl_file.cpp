#include "netlist/pwl_file.h"

#include <sstream>

#include "netlist/deck_lines.h"
#include "netlist/spice_number.h"

namespace ams {

namespace {

bool is_separator(char c) { return c == ' ' || c == '\t' || c == ',' || c == ';' || c == '\r'; }

struct Field {
    std::string text;
    int column;
};

std::vector<Field> split_fields(const std::string &line)
{
    std::vector<Field> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && is_separator(line[i]))
            ++i;
        const size_t begin = i;
        while (i < line.size() && !is_separator(line[i]))
            ++i;
        if (i > begin)
            out.push_back({line.substr(begin, i - begin), static_cast<int>(begin) + 1});
    }
    return out;
}

bool is_comment(const std::vector<Field> &fields)
{
    const std::string &f = fields[0].text;
    return f[0] == '*' || f[0] == '#' || f[0] == ';' || f.compare(0, 2, "//") == 0;
}

} // namespace

Expected<std::vector<double>> read_pwl_file(const Token &name)
{
    const std::string path = beside(name.file, name.text);
    std::string text, why;
    if (!read_whole_file(path, text, why))
        return error_at(name, "cannot read PWL file (" + why + ")");
    std::vector<double> pairs;
    std::istringstream in(text);
    std::string line;
    int line_no = 0;
    bool header_allowed = true;
    while (std::getline(in, line)) {
        ++line_no;
        const std::vector<Field> fields = split_fields(line);
        if (fields.empty() || is_comment(fields))
            continue;
        const bool first = header_allowed;
        header_allowed = false;
        NumberFault fault = NumberFault::NoDigits;
        if (first && !parse_spice_number(fields[0].text, &fault) && fault == NumberFault::NoDigits)
            continue; // a header such as "time,value"
        auto at = [&](const Field &f) { return SourceLocation{path, line_no, f.column}; };
        if (fields.size() != 2)
            return error_at(at(fields[0]), "expected a time and a value, got " + std::to_string(fields.size()) + " fields",
                            line);
        double values[2];
        for (size_t k = 0; k < 2; ++k) {
            std::optional<double> v = parse_spice_number(fields[k].text, &fault);
            if (!v)
                return error_at(at(fields[k]),
                                std::string("invalid PWL ") + (k == 0 ? "time" : "value") +
                                    (fault == NumberFault::NoDigits ? "" : std::string(" (") + describe(fault) + ")"),
                                fields[k].text);
            values[k] = *v;
        }
        if (!pairs.empty() && values[0] < pairs[pairs.size() - 2])
            return error_at(at(fields[0]), "PWL times must not decrease", fields[0].text);
        pairs.push_back(values[0]);
        pairs.push_back(values[1]);
    }
    if (pairs.size() < 2)
        return error_at(name, "PWL file holds no time-value pair");
    return pairs;
}

} // namespace ams
