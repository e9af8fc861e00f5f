#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "output/output.h"

namespace ams {

namespace {

std::string format_value(double v)
{
    if (v == 0.0)
        v = 0.0; // "-0" means nothing to a reader
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.12g", v);
    return buf;
}

void pad_to(std::ostream &out, const std::string &s, size_t width)
{
    out << s;
    for (size_t i = s.size(); i < width; ++i)
        out << ' ';
}

} // namespace

void write_op_table(std::ostream &out, const Results &r)
{
    out << "Operating point";
    if (!r.title.empty())
        out << ": " << r.title;
    out << '\n';
    size_t name_width = 0, value_width = 0;
    std::vector<std::string> values;
    for (size_t s = 0; s < r.signals.size(); ++s) {
        values.push_back(r.real.empty() ? std::string("?") : format_value(r.real[0][s]));
        name_width = std::max(name_width, r.signals[s].name.size());
        value_width = std::max(value_width, values.back().size());
    }
    for (size_t s = 0; s < r.signals.size(); ++s) {
        out << "  ";
        pad_to(out, r.signals[s].name, name_width + 2);
        // Right-aligned values line up their digits.
        out << std::string(value_width - values[s].size(), ' ') << values[s];
        if (!r.signals[s].unit.empty())
            out << ' ' << r.signals[s].unit;
        out << '\n';
    }
}

void write_sweep_table(std::ostream &out, const Results &r)
{
    std::vector<std::string> header = scale_columns(r);
    for (std::string &name : value_columns(r))
        header.push_back(std::move(name));
    std::vector<std::vector<std::string>> rows;
    for (size_t p = 0; p < r.scale.size(); ++p) {
        std::vector<std::string> row{format_value(r.scale[p])};
        if (!r.outer_name.empty())
            row.push_back(format_value(r.outer[p]));
        for (size_t s = 0; s < r.signals.size(); ++s) {
            if (r.is_complex) {
                row.push_back(format_value(r.cplx[p][s].real()));
                row.push_back(format_value(r.cplx[p][s].imag()));
            } else {
                row.push_back(format_value(r.real[p][s]));
            }
        }
        rows.push_back(std::move(row));
    }
    std::vector<size_t> width(header.size());
    for (size_t c = 0; c < header.size(); ++c) {
        width[c] = header[c].size();
        for (const auto &row : rows)
            width[c] = std::max(width[c], row[c].size());
    }
    auto emit = [&](const std::vector<std::string> &cells) {
        for (size_t c = 0; c < cells.size(); ++c) {
            if (c)
                out << "  ";
            out << std::string(width[c] - cells[c].size(), ' ') << cells[c];
        }
        out << '\n';
    };
    emit(header);
    for (const auto &row : rows)
        emit(row);
}

} // namespace ams
