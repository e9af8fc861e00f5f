/*
 * Writes results as CSV rows, one per point, through a text block in front of the stream. begin()
 * must come first, since it learns from the shape which leading cells a row has; add() then writes
 * a row, and end() flushes the block. The functions on whole results replay them through the same
 * writer.
 */
#include <string>
#include <vector>

#include "output/file_sink.h"
#include "output/output_csv.h"
#include "output/columns.h"

namespace ams {

// Names such as V(a,b) hold commas, so fields are quoted when needed.
std::string csv_field(const std::string &s)
{
    if (s.find_first_of(",\"\n\r") == std::string::npos)
        return s;
    std::string q = "\"";
    for (char c : s) {
        // A quote inside a quoted field is doubled: a"b becomes "a""b".
        if (c == '"')
            q += '"';
        q += c;
    }
    return q + "\"";
}

Status CsvWriter::begin(const ResultShape &r)
{
    // Both flags are set before the early return, because rows need them even when no header is
    // written.
    has_scale_ = r.analysis != Analysis::Kind::Op;
    nested_ = !r.outer_name.empty();
    if (!header_)
        return ok_status();
    std::vector<std::string> header = lead_names_;
    if (has_scale_)
        for (std::string &name : scale_columns(r))
            header.push_back(std::move(name));
    for (std::string &name : value_columns(r))
        header.push_back(std::move(name));
    for (size_t c = 0; c < header.size(); ++c) {
        if (c)
            text_.put(",");
        text_.put(csv_field(header[c]));
    }
    text_.put('\n');
    return ok_status();
}

void CsvWriter::cell(double v)
{
    text_.full_precision(v, first_ ? '\0' : ',');
    first_ = false;
}

void CsvWriter::scale_cells(double scale, double outer)
{
    // Each row starts here, so the first cell, be it a step value, the scale or a signal, gets no
    // comma before it.
    first_ = true;
    for (double v : lead_)
        cell(v);
    if (has_scale_)
        cell(scale);
    if (nested_)
        cell(outer);
}

Status CsvWriter::add(double scale, double outer, const std::vector<double> &values)
{
    scale_cells(scale, outer);
    for (double v : values)
        cell(v);
    text_.put('\n');
    return ok_status();
}

Status CsvWriter::add(double scale, double outer, const std::vector<std::complex<double>> &values)
{
    scale_cells(scale, outer);
    // With a step value of 300, a scale of 1000 and the signal 3+4i, the row is 300,1000,3,4.
    for (const std::complex<double> &v : values) {
        cell(v.real());
        cell(v.imag());
    }
    text_.put('\n');
    return ok_status();
}

Status CsvWriter::end()
{
    text_.flush();
    return ok_status();
}

void write_csv(std::ostream &out, const Results &results)
{
    CsvWriter writer(out);
    replay(results, writer);
}

Expected<std::unique_ptr<ResultSink>> open_csv_file(const std::string &path) { return open_file_sink<CsvWriter>(path); }

Status write_csv_file(const std::string &path, const Results &results)
{
    // A file that cannot be opened is reported here, before any replay.
    auto sink = open_csv_file(path);
    if (!sink)
        return sink.error();
    return replay(results, **sink);
}

} // namespace ams
