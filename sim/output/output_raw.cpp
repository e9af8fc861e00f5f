/*
 * Writes results as an ASCII raw file: a header, the list of variables, then the numbered points.
 * RawWriter needs begin, the points and end in that order, as begin sets the flags that decide
 * what each point holds. Text gathers in text_ before it reaches out_, so positions in the stream
 * must allow for what is still pending. If the point count is unknown at the start, begin reserves
 * blanks for it and end goes back to fill them in.
 */
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "output/file_sink.h"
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

// Time and frequency are fixed by the analysis; otherwise the first letter of the swept source
// decides, so "I1" is a current and "Vin" a voltage.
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
        // strtoll sets errno on overflow but does not clear it on success, so an older error would
        // otherwise spoil the test below.
        errno = 0;
        const long long seconds = std::strtoll(epoch, &end, 10);
        const std::time_t t = static_cast<std::time_t>(seconds);
        // The whole text must be a non-negative number that fits time_t. An empty value, "12x",
        // "-5" or an overflowing number falls back to the current local time.
        have = *epoch && *end == '\0' && errno == 0 && seconds >= 0 && static_cast<long long>(t) == seconds &&
               gmtime_r(&t, &when);
    }
    if (!have) {
        const std::time_t now = std::time(nullptr);
        have = localtime_r(&now, &when) != nullptr;
    }
    // Stays empty if neither time could be converted, which leaves a bare "Date: " line.
    char date[64] = "";
    if (have)
        std::strftime(date, sizeof date, "%a %b %d %H:%M:%S  %Y", &when);
    return date;
}

RawWriter::RawWriter(std::ostream &out, std::string date, long points, std::string plot_note)
    : out_(out), text_(out), date_(std::move(date)), known_points_(points), plot_note_(std::move(plot_note))
{
}

Status RawWriter::begin(const ResultShape &r)
{
    // An operating point carries no scale vector.
    has_scale_ = r.analysis != Analysis::Kind::Op;
    nested_ = !r.outer_name.empty();
    complex_ = r.is_complex;
    text_.put("Title: ");
    text_.put(r.title);
    text_.put('\n');
    text_.put("Date: ");
    text_.put(date_);
    text_.put('\n');
    text_.put("Plotname: ");
    text_.put(plot_name(r.analysis));
    text_.put(plot_note_.empty() ? "" : " (" + plot_note_ + ")");
    text_.put('\n');
    text_.put("Flags: ");
    text_.put(r.is_complex ? "complex" : "real");
    text_.put('\n');
    text_.put("No. Variables: ");
    // Must equal the number of variable() calls below: three signals with a scale and an outer
    // sweep make 5.
    text_.whole(r.signals.size() + (has_scale_ ? 1 : 0) + (nested_ ? 1 : 0));
    text_.put('\n');
    text_.put("No. Points: ");
    if (known_points_ != kCountUnknown) {
        text_.put(std::to_string(known_points_));
    } else {
        // tellp covers only what has reached the stream, so the pending text is added to find the
        // spot right after "No. Points: ". With a count given, count_at_ keeps its -1, which tells
        // end that there is nothing to fill in.
        count_at_ = out_.tellp();
        if (count_at_ == std::streampos(-1))
            return Error{"the raw file's point count cannot be written back into its stream"};
        count_at_ += static_cast<std::streamoff>(text_.pending());
        text_.put(std::string(kCountWidth, ' '));
    }
    text_.put('\n');
    text_.put("Variables:\n");
    size_t index = 0;
    // One index runs over the scale, the outer variable and the signals, in the same order in
    // which start_point and add write the values.
    auto variable = [&](const std::string &name, const char *type) {
        text_.put('\t');
        text_.whole(index++);
        text_.put('\t');
        text_.put(name);
        text_.put('\t');
        text_.put(type);
        text_.put('\n');
    };
    if (has_scale_)
        variable(r.scale_name, scale_type(r));
    if (nested_)
        variable(r.outer_name, source_type(r.outer_name));
    for (const Signal &s : r.signals)
        variable(s.name, signal_type(s.unit));
    text_.put("Values:\n");
    return ok_status();
}

void RawWriter::value(double v)
{
    text_.put('\t');
    text_.raw_precision(v);
    text_.put('\n');
}

void RawWriter::value(double re, double im)
{
    text_.put('\t');
    text_.raw_precision(re, im);
    text_.put('\n');
}

void RawWriter::start_point(double scale, double outer)
{
    // No line break follows the number, so the point's first value shares its line: the scale, or
    // for an operating point the first signal. Numbering starts at 0, which leaves points_ equal
    // to the count once the last point is in.
    text_.put(' ');
    text_.whole(points_++);
    if (has_scale_) {
        if (complex_)
            value(scale, 0.0);
        else
            value(scale);
    }
    if (nested_)
        value(outer);
}

// A point of no values still ends its line.
void RawWriter::point_end(bool empty)
{
    if (!has_scale_ && empty)
        text_.put('\n');
    text_.put('\n');
}

Status RawWriter::add(double scale, double outer, const std::vector<double> &values)
{
    start_point(scale, outer);
    for (double v : values)
        value(v);
    point_end(values.empty());
    return ok_status();
}

Status RawWriter::add(double scale, double outer, const std::vector<std::complex<double>> &values)
{
    start_point(scale, outer);
    for (const std::complex<double> &v : values)
        value(v.real(), v.imag());
    point_end(values.empty());
    return ok_status();
}

Status RawWriter::end()
{
    // All text has to be in the stream before its end is noted and the position moved.
    text_.flush();
    if (count_at_ == std::streampos(-1))
        return ok_status();
    const std::streampos end = out_.tellp();
    out_.seekp(count_at_);
    // Overwrites the start of the reserved blanks and leaves the rest: 1001 uses 4 of the 20. The
    // position then returns to the end so that later output does not land in the header.
    out_ << points_;
    out_.seekp(end);
    return ok_status();
}

void write_raw(std::ostream &out, const Results &results, const std::string &date)
{
    // With the count given up front, the stream need not be seekable.
    RawWriter writer(out, date, static_cast<long>(results.scale.size()));
    replay(results, writer);
}

Expected<std::unique_ptr<ResultSink>> open_raw_file(const std::string &path)
{
    // No count is passed, as the points are still to come; the writer fills it in at the end.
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
