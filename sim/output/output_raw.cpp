#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "output/file_sink.h"
#include "common/number_text.h"
#include "output/output_raw.h"

namespace ams {

namespace {

// Room for the point count when it is written at the end, as ngspice
// leaves it: the number, then blanks up to the line's end.
constexpr int kCountWidth = 20;

const char *plot_name(Analysis::Kind analysis)
{
    switch (analysis) {
    case Analysis::Kind::Op:
        return "Operating Point";
    case Analysis::Kind::Dc:
        return "DC transfer characteristic";
    case Analysis::Kind::Ac:
        return "AC Analysis";
    case Analysis::Kind::Tran:
        break;
    }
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
const char *source_type(const std::string &name)
{
    return !name.empty() && (name[0] == 'i' || name[0] == 'I') ? "current" : "voltage";
}

const char *scale_type(const ResultShape &r)
{
    if (r.analysis == Analysis::Kind::Tran)
        return "time";
    if (r.analysis == Analysis::Kind::Ac)
        return "frequency";
    return source_type(r.scale_name);
}

} // namespace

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

RawWriter::RawWriter(std::ostream &out, std::string date, long points, std::string plot_note)
    : out_(out), date_(std::move(date)), known_points_(points), plot_note_(std::move(plot_note))
{
}

Status RawWriter::begin(const ResultShape &r)
{
    // An operating point carries no scale vector.
    has_scale_ = r.analysis != Analysis::Kind::Op;
    nested_ = !r.outer_name.empty();
    complex_ = r.is_complex;
    out_ << "Title: " << r.title << '\n';
    out_ << "Date: " << date_ << '\n';
    out_ << "Plotname: " << plot_name(r.analysis) << (plot_note_.empty() ? "" : " (" + plot_note_ + ")") << '\n';
    out_ << "Flags: " << (r.is_complex ? "complex" : "real") << '\n';
    out_ << "No. Variables: " << r.signals.size() + (has_scale_ ? 1 : 0) + (nested_ ? 1 : 0) << '\n';
    out_ << "No. Points: ";
    if (known_points_ != kCountUnknown) {
        out_ << known_points_ << '\n';
    } else {
        count_at_ = out_.tellp();
        if (count_at_ == std::streampos(-1))
            return Error{"the raw file's point count cannot be written back into its stream"};
        out_ << std::string(kCountWidth, ' ') << '\n';
    }
    out_ << "Variables:\n";
    size_t index = 0;
    if (has_scale_)
        out_ << '\t' << index++ << '\t' << r.scale_name << '\t' << scale_type(r) << '\n';
    if (nested_)
        out_ << '\t' << index++ << '\t' << r.outer_name << '\t' << source_type(r.outer_name) << '\n';
    for (const Signal &s : r.signals)
        out_ << '\t' << index++ << '\t' << s.name << '\t' << signal_type(s.unit) << '\n';
    out_ << "Values:\n";
    return ok_status();
}

void RawWriter::value(const std::string &text) { out_ << '\t' << text << '\n'; }

void RawWriter::start_point(double scale, double outer)
{
    out_ << ' ' << points_++;
    if (has_scale_)
        value(complex_ ? raw_precision(scale) + "," + raw_precision(0.0) : raw_precision(scale));
    if (nested_)
        value(raw_precision(outer));
}

Status RawWriter::add(double scale, double outer, const std::vector<double> &values)
{
    start_point(scale, outer);
    for (double v : values)
        value(raw_precision(v));
    if (!has_scale_ && values.empty())
        out_ << '\n';
    out_ << '\n';
    return ok_status();
}

Status RawWriter::add(double scale, double outer, const std::vector<std::complex<double>> &values)
{
    start_point(scale, outer);
    for (const std::complex<double> &v : values)
        value(raw_precision(v.real()) + "," + raw_precision(v.imag()));
    if (!has_scale_ && values.empty())
        out_ << '\n';
    out_ << '\n';
    return ok_status();
}

Status RawWriter::end()
{
    if (count_at_ == std::streampos(-1))
        return ok_status();
    const std::streampos end = out_.tellp();
    out_.seekp(count_at_);
    out_ << points_;
    out_.seekp(end);
    return ok_status();
}

void write_raw(std::ostream &out, const Results &results, const std::string &date)
{
    RawWriter writer(out, date, static_cast<long>(results.scale.size()));
    replay(results, writer);
}

Expected<std::unique_ptr<ResultSink>> open_raw_file(const std::string &path)
{
    return open_file_sink<RawWriter>(path, raw_date());
}

Status write_raw_file(const std::string &path, const Results &results)
{
    auto sink = open_file_sink<RawWriter>(path, raw_date(), static_cast<long>(results.scale.size()));
    if (!sink)
        return sink.error();
    return replay(results, **sink);
}

} // namespace ams
