#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "output/output.h"

namespace ams {

namespace {

// Names such as V(a,b) hold commas, so fields are quoted when needed.
std::string csv_field(const std::string &s)
{
    if (s.find_first_of(",\"\n\r") == std::string::npos)
        return s;
    std::string q = "\"";
    for (char c : s) {
        if (c == '"')
            q += '"';
        q += c;
    }
    return q + "\"";
}

std::string csv_number(double v)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

} // namespace

void write_csv_header(std::ostream &out, const Results &r, const std::vector<std::string> &lead_names)
{
    std::vector<std::string> header = lead_names;
    if (r.analysis != "op")
        for (std::string &name : scale_columns(r))
            header.push_back(std::move(name));
    for (std::string &name : value_columns(r))
        header.push_back(std::move(name));
    for (size_t c = 0; c < header.size(); ++c)
        out << (c ? "," : "") << csv_field(header[c]);
    out << '\n';
}

void write_csv_rows(std::ostream &out, const Results &r, const std::vector<double> &lead)
{
    const bool has_scale = r.analysis != "op";
    for (size_t p = 0; p < r.scale.size(); ++p) {
        bool first = true;
        auto cell = [&](double v) {
            out << (first ? "" : ",") << csv_number(v);
            first = false;
        };
        for (double v : lead)
            cell(v);
        if (has_scale)
            cell(r.scale[p]);
        if (!r.outer_name.empty())
            cell(r.outer[p]);
        for (size_t s = 0; s < r.signals.size(); ++s) {
            if (r.is_complex) {
                cell(r.cplx[p][s].real());
                cell(r.cplx[p][s].imag());
            } else {
                cell(r.real[p][s]);
            }
        }
        out << '\n';
    }
}

void write_csv(std::ostream &out, const Results &r)
{
    write_csv_header(out, r);
    write_csv_rows(out, r);
}

Status write_csv_file(const std::string &path, const Results &results)
{
    std::ofstream out(path, std::ios::binary);
    if (!out)
        return Error{"cannot write '" + path + "': " + std::strerror(errno)};
    write_csv(out, results);
    out.flush();
    if (!out)
        return Error{"error writing '" + path + "'"};
    return ok_status();
}

} // namespace ams
