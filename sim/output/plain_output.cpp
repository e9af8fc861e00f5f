/*
 * Opens the requested outputs of one analysis and joins them behind a single sink, so that each
 * point reaches them in one pass. open() builds the sinks, the caller feeds points(), and finish()
 * follows the last point. sinks_ owns the writers while the fanout holds bare pointers to them, so
 * a writer must not leave sinks_ while points still come.
 */
#include "output/plain_output.h"

#include "output/output_csv.h"
#include "output/output_measurements.h"
#include "output/output_plot.h"
#include "output/output_raw.h"
#include "output/output_table.h"

namespace ams {

Expected<std::unique_ptr<PlainOutput>> PlainOutput::open(const AnalysisOutputs &files, std::ostream &table,
                                                         bool separate)
{
    std::unique_ptr<PlainOutput> out(new PlainOutput(files, table));
    const std::pair<const std::string &, Expected<std::unique_ptr<ResultSink>> (*)(const std::string &)> kinds[] = {
        {files.csv, open_csv_file}, {files.raw, open_raw_file}, {files.plot, open_plot_file}};
    for (const auto &[path, open_file] : kinds) {
        if (path.empty())
            continue;
        Expected<std::unique_ptr<ResultSink>> sink = open_file(path);
        // A failed open returns at once, and the sinks opened before it are destroyed with `out`.
        if (!sink)
            return sink.error();
        out->sinks_.push_back(std::move(*sink));
        out->fanout_.attach(*out->sinks_.back());
    }
    if (files.table) {
        if (separate)
            table << '\n';
        // Attached last, so a point that a file sink refuses never reaches the table.
        out->sinks_.push_back(std::make_unique<TerminalWriter>(table));
        out->fanout_.attach(*out->sinks_.back());
    }
    return out;
}

Status PlainOutput::finish(const std::vector<MeasureResult> &measurements, std::vector<std::string> &not_made)
{
    bool first = true;
    for (const MeasureResult &r : measurements) {
        if (!r.made) {
            not_made.push_back(measurement_note(r));
            continue;
        }
        // Parts the table from the first measurement that was made; without a table no blank line
        // is needed.
        if (first && files_.table)
            table_ << '\n';
        first = false;
        table_ << measurement_line(r) << '\n';
    }
    table_.flush();
    if (!files_.meas.empty() && !measurements.empty())
        return write_measurements_file(files_.meas, measurements);
    return ok_status();
}

std::vector<std::string> PlainOutput::written() const
{
    std::vector<std::string> paths;
    for (const std::string *p : {&files_.csv, &files_.raw, &files_.plot, &files_.meas})
        if (!p->empty())
            paths.push_back(*p);
    return paths;
}

} // namespace ams
