/*
 * Sends each point's results to files and tables, along one of two paths. Without steps, take
 * passes each analysis to add_plain, which opens, fills and finishes its outputs at once, and
 * finish has nothing to do. With steps, add_stepped appends a block per point to files that stay
 * open and keeps in memory what the closing tables and plot need; finish then prints, closes the
 * files and reports their paths. printed_ is shared by both paths to tell whether a table has
 * already gone out.
 */
#include "study/study_outputs.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "output/columns.h"
#include "output/output_csv.h"
#include "output/output_measurements.h"
#include "output/output_plot_family.h"
#include "output/output_raw.h"
#include "output/output_table.h"
#include "output/plain_output.h"

namespace ams {

// State of one analysis across all points of a stepped study; a plain study uses only files. It is
// defined here and held by unique_ptr, so the destructor has to be defined below it, where the
// type is complete.
struct StudyOutputs::Analysis {
    AnalysisOutputs files;
    std::ofstream csv, raw, meas;
    std::vector<std::string> columns; // the CSV header's, to check later points against
    SteppedResults collected;         // for the table and the plot
    SteppedMeasurements measured;     // for the measurements' table
    // Set by the first point that delivers this analysis, which needn't be point 0: a point that
    // failed earlier may lack it.
    bool started = false;
};

namespace {

Status open_file(std::ofstream &out, const std::string &path)
{
    out.open(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return Error{"cannot write '" + path + "': " + std::strerror(errno)};
    return ok_status();
}

// Writes one point's block in one go and flushes it, so the file ends on a
// whole point.
Status append(std::ofstream &out, const std::string &path, const std::string &block)
{
    out << block;
    out.flush();
    if (!out)
        return Error{"error writing '" + path + "'"};
    return ok_status();
}

std::vector<std::string> all_columns(const ResultShape &r)
{
    std::vector<std::string> c = scale_columns(r);
    for (std::string &name : value_columns(r))
        c.push_back(std::move(name));
    return c;
}

} // namespace

StudyOutputs::StudyOutputs(const StudyPoints &points, std::vector<AnalysisOutputs> outputs, std::ostream &table,
                           Written written)
    : points_(points), table_(table), written_(std::move(written)), date_(raw_date())
{
    // The order of outputs must be that of the analyses in each record, since take pairs them by
    // position.
    for (AnalysisOutputs &o : outputs) {
        analyses_.push_back(std::make_unique<Analysis>());
        analyses_.back()->files = std::move(o);
        analyses_.back()->collected.step_names = points.names();
        analyses_.back()->measured.step_names = points.names();
    }
}

StudyOutputs::~StudyOutputs() = default;

Status StudyOutputs::take(const PointRecord &record)
{
    const size_t point = static_cast<size_t>(record.index);
    for (size_t i = 0; i < record.analyses.size(); ++i) {
        if (i >= analyses_.size())
            return Error{"internal error: a point has more analyses than the deck"};
        // Stands in when the record has no measurement list for this analysis; static because m
        // binds to it by reference.
        static const std::vector<MeasureResult> none;
        const std::vector<MeasureResult> &m = i < record.measurements.size() ? record.measurements[i] : none;
        Status s =
            stepped() ? add_stepped(*analyses_[i], point, record.analyses[i], m) : add_plain(i, record.analyses[i], m);
        if (!s)
            return s;
    }
    return ok_status();
}

Status StudyOutputs::add_plain(size_t analysis, const Results &results, const std::vector<MeasureResult> &measurements)
{
    const AnalysisOutputs &files = analyses_[analysis]->files;
    // The last argument is true only when this analysis prints a table and an earlier one already
    // did.
    Expected<std::unique_ptr<PlainOutput>> out = PlainOutput::open(files, table_, files.table && printed_);
    if (!out)
        return out.error();
    printed_ = printed_ || files.table;
    if (Status s = replay(results, (*out)->points()); !s)
        return s;
    std::vector<std::string> not_made; // the point's report tells of them
    if (Status s = (*out)->finish(measurements, not_made); !s)
        return s;
    for (const std::string &path : (*out)->written())
        written_(path);
    return ok_status();
}

Status StudyOutputs::add_stepped(Analysis &a, size_t point, const Results &results,
                                 const std::vector<MeasureResult> &measurements)
{
    const std::vector<double> values = points_.values(point);
    // Taken from every point, not just the first, because later rows go under the header already
    // written and must match it name for name and in order.
    const std::vector<std::string> columns = all_columns(results);
    const bool first = !a.started;
    if (first) {
        a.started = true;
        a.columns = columns;
        // An output that wasn't asked for has an empty path and its stream stays closed; the
        // is_open tests below rely on that.
        for (auto [file, path] : {std::pair{&a.csv, &a.files.csv}, {&a.raw, &a.files.raw}, {&a.meas, &a.files.meas}})
            if (!path->empty())
                if (Status s = open_file(*file, *path); !s)
                    return s;
    } else if (columns != a.columns) {
        // Points count from 0 inside and from 1 in messages, so index 4 is reported as point 5.
        return Error{"point " + std::to_string(point + 1) + " (" + points_.label(point) +
                     ") has other signals than the points before it"};
    }
    if (a.csv.is_open()) {
        std::ostringstream rows;
        // first makes the writer put the header before the rows. The rows are gathered in memory,
        // so if replay fails nothing of this point reaches the CSV.
        CsvWriter writer(rows, points_.names(), values, first);
        if (Status s = replay(results, writer); !s)
            return s;
        if (Status s = append(a.csv, a.files.csv, rows.str()); !s)
            return s;
    }
    if (a.raw.is_open()) {
        std::ostringstream plot;
        // Laid out as a single run streams it, the count written back.
        RawWriter writer(plot, date_, RawWriter::kCountUnknown, points_.label(point));
        if (Status s = replay(results, writer); !s)
            return s;
        if (Status s = append(a.raw, a.files.raw, plot.str()); !s)
            return s;
    }
    if (a.meas.is_open() && !measurements.empty()) {
        std::ostringstream row;
        // first won't do here, because the first point may have no measurements: if point 0 has
        // none and point 1 has some, the header goes out with point 1. The push onto
        // measured.points must therefore stay after this test.
        if (a.measured.points.empty())
            write_stepped_measurements_header(row, points_.names(), measurements);
        write_stepped_measurements_row(row, values, measurements);
        if (Status s = append(a.meas, a.files.meas, row.str()); !s)
            return s;
    }
    // This copies the whole results of each point, so memory grows with the study; it is done only
    // when a table or a plot will need them.
    if (a.files.table || !a.files.plot.empty())
        a.collected.points.push_back({values, points_.label(point), results});
    // Kept even without a measurements file, since finish prints them as a table.
    if (!measurements.empty())
        a.measured.points.push_back({values, measurements});
    return ok_status();
}

Status StudyOutputs::finish()
{
    if (!stepped())
        return ok_status();
    for (const std::unique_ptr<Analysis> &a : analyses_) {
        if (a->files.table && !a->collected.points.empty()) {
            // A blank line separates a table from the one before it, so the first gets none.
            if (printed_)
                table_ << '\n';
            printed_ = true;
            // Rows are counted over all points together: 3 points with 100 scale values each make
            // 300, and that total decides between the full table and the summary. Operating points
            // are tested first and get their own table whatever the count.
            size_t rows = 0;
            for (const SteppedResults::Point &p : a->collected.points)
                rows += p.results.scale.size();
            // The ams:: is needed because inside this class plain Analysis means the nested
            // struct.
            if (a->collected.points.front().results.analysis == ams::Analysis::Kind::Op)
                write_stepped_op_table(table_, a->collected);
            else if (rows > TerminalWriter::kMaxRows)
                write_stepped_sweep_summary(table_, a->collected);
            else
                write_stepped_sweep_table(table_, a->collected);
        }
        if (!a->measured.points.empty()) {
            if (printed_)
                table_ << '\n';
            printed_ = true;
            write_stepped_measurements_table(table_, a->measured);
        }
    }
    table_.flush();
    for (const std::unique_ptr<Analysis> &a : analyses_) {
        // Files are closed before written_ is called, so a path is announced only once its stream
        // is done with.
        for (std::ofstream *f : {&a->csv, &a->raw, &a->meas})
            if (f->is_open())
                f->close();
        if (a->started)
            for (const std::string *path : {&a->files.csv, &a->files.raw})
                if (!path->empty())
                    written_(*path);
        if (!a->files.plot.empty() && !a->collected.points.empty()) {
            if (Status s = write_family_plot_file(a->files.plot, a->collected); !s)
                return s;
            written_(a->files.plot);
        }
        // The file was opened with the first point, whether or not that point had measurements, so
        // it is announced only if some point gave it a row.
        if (!a->files.meas.empty() && !a->measured.points.empty())
            written_(a->files.meas);
    }
    return ok_status();
}

} // namespace ams
