#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>

#include "output/output.h"

namespace ams {

namespace {

const char *plot_name(const std::string &analysis)
{
    if (analysis == "op")
        return "Operating Point";
    if (analysis == "dc")
        return "DC transfer characteristic";
    if (analysis == "ac")
        return "AC Analysis";
    return "Transient Analysis";
}

const char *signal_type(const std::string &unit)
{
    if (unit == "V")
        return "voltage";
    if (unit == "A")
        return "current";
    if (unit == "K")
        return "temperature";
    if (unit == "W")
        return "power";
    return "notype";
}

// A swept source's type follows its kind.
const char *source_type(const std::string &name) { return !name.empty() && (name[0] == 'i' || name[0] == 'I') ? "current" : "voltage"; }

const char *scale_type(const Results &r)
{
    if (r.analysis == "tran")
        return "time";
    if (r.analysis == "ac")
        return "frequency";
    return source_type(r.scale_name);
}

std::string raw_number(double v)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.16e", v);
    return buf;
}

} // namespace

void write_raw(std::ostream &out, const Results &r, const std::string &date, const std::string &plot_note)
{
    // An operating point carries no scale vector.
    const bool has_scale = r.analysis != "op";
    out << "Title: " << r.title << '\n';
    out << "Date: " << date << '\n';
    out << "Plotname: " << plot_name(r.analysis) << (plot_note.empty() ? "" : " (" + plot_note + ")") << '\n';
    out << "Flags: " << (r.is_complex ? "complex" : "real") << '\n';
    const bool nested = !r.outer_name.empty();
    out << "No. Variables: " << r.signals.size() + (has_scale ? 1 : 0) + (nested ? 1 : 0) << '\n';
    out << "No. Points: " << r.scale.size() << '\n';
    out << "Variables:\n";
    size_t index = 0;
    if (has_scale)
        out << '\t' << index++ << '\t' << r.scale_name << '\t' << scale_type(r) << '\n';
    if (nested)
        out << '\t' << index++ << '\t' << r.outer_name << '\t' << source_type(r.outer_name) << '\n';
    for (const Signal &s : r.signals)
        out << '\t' << index++ << '\t' << s.name << '\t' << signal_type(s.unit) << '\n';
    out << "Values:\n";
    for (size_t p = 0; p < r.scale.size(); ++p) {
        out << ' ' << p;
        bool first = true;
        auto value = [&](const std::string &text) {
            out << '\t' << text << '\n';
            first = false;
        };
        if (has_scale)
            value(r.is_complex ? raw_number(r.scale[p]) + "," + raw_number(0.0) : raw_number(r.scale[p]));
        if (nested)
            value(raw_number(r.outer[p]));
        for (size_t s = 0; s < r.signals.size(); ++s) {
            if (r.is_complex)
                value(raw_number(r.cplx[p][s].real()) + "," + raw_number(r.cplx[p][s].imag()));
            else
                value(raw_number(r.real[p][s]));
        }
        if (first)
            out << '\n';
        out << '\n';
    }
}

std::string raw_date()
{
    // Reproducible output when asked for: the date of SOURCE_DATE_EPOCH, in UTC.
    std::tm when{};
    bool have = false;
    if (const char *epoch = std::getenv("SOURCE_DATE_EPOCH")) {
        char *end = nullptr;
        errno = 0;
        const long long seconds = std::strtoll(epoch, &end, 10);
        const std::time_t t = static_cast<std::time_t>(seconds);
        have = *epoch && *end == '\0' && errno == 0 && seconds >= 0 && static_cast<long long>(t) == seconds &&
               gmtime_r(&t, &when);
    }
    if (!have) {
        const std::time_t now = std::time(nullptr);
        have = localtime_r(&now, &when) != nullptr;
    }
    char date[64] = "";
    if (have)
        std::strftime(date, sizeof date, "%a %b %d %H:%M:%S  %Y", &when);
    return date;
}

Status write_raw_file(const std::string &path, const Results &results)
{
    std::ofstream out(path, std::ios::binary);
    if (!out)
        return Error{"cannot write '" + path + "': " + std::strerror(errno)};
    write_raw(out, results, raw_date());
    out.flush();
    if (!out)
        return Error{"error writing '" + path + "'"};
    return ok_status();
}

} // namespace ams
