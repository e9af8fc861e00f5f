#include "study/study_outputs.h"

#include <cerrno>
#include <cstring>
#include <sstream>

namespace ams {

struct StudyOutputs::Analysis {
    AnalysisOutputs files;
    std::ofstream csv, raw;
    std::vector<std::string> columns; // the CSV header's, to check later points against
    SteppedResults collected;         // for the table and the plot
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

std::vector<std::string> all_columns(const Results &r)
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
    for (AnalysisOutputs &o : outputs) {
        analyses_.push_back(std::make_unique<Analysis>());
        analyses_.back()->files = std::move(o);
        analyses_.back()->collected.step_names = points.names();
    }
}

StudyOutputs::~StudyOutputs() = default;

void StudyOutputs::separate_table()
{
    if (printed_)
        table_ << '\n';
    printed_ = true;
}

Status StudyOutputs::add(size_t point, size_t analysis, const Results &results)
{
    if (analysis >= analyses_.size())
        return Error{"internal error: a point has more analyses than the deck"};
    Analysis &a = *analyses_[analysis];
    return stepped() ? add_stepped(a, point, results) : add_plain(a, results);
}

Status StudyOutputs::add_plain(Analysis &a, const Results &results)
{
    if (a.files.table) {
        separate_table();
        if (results.analysis == "op")
            write_op_table(table_, results);
        else
            write_sweep_table(table_, results);
        table_.flush();
    }
    const std::pair<const std::string &, Status (*)(const std::string &, const Results &)> files[] = {
        {a.files.csv, write_csv_file}, {a.files.raw, write_raw_file}, {a.files.plot, write_plot_file}};
    for (const auto &[path, write] : files) {
        if (path.empty())
            continue;
        if (Status s = write(path, results); !s)
            return s;
        written_(path);
    }
    return ok_status();
}

Status StudyOutputs::add_stepped(Analysis &a, size_t point, const Results &results)
{
    const std::vector<double> values = points_.values(point);
    const std::vector<std::string> columns = all_columns(results);
    if (a.columns.empty()) {
        a.columns = columns;
        if (!a.files.csv.empty()) {
            if (Status s = open_file(a.csv, a.files.csv); !s)
                return s;
            std::ostringstream header;
            write_csv_header(header, results, points_.names());
            if (Status s = append(a.csv, a.files.csv, header.str()); !s)
                return s;
        }
        if (!a.files.raw.empty())
            if (Status s = open_file(a.raw, a.files.raw); !s)
                return s;
    } else if (columns != a.columns) {
        return Error{"point " + std::to_string(point + 1) + " (" + points_.label(point) +
                     ") has other signals than the points before it"};
    }
    if (a.csv.is_open()) {
        std::ostringstream rows;
        write_csv_rows(rows, results, values);
        if (Status s = append(a.csv, a.files.csv, rows.str()); !s)
            return s;
    }
    if (a.raw.is_open()) {
        std::ostringstream plot;
        write_raw(plot, results, date_, points_.label(point));
        if (Status s = append(a.raw, a.files.raw, plot.str()); !s)
            return s;
    }
    if (a.files.table || !a.files.plot.empty())
        a.collected.points.push_back({values, points_.label(point), results});
    return ok_status();
}

Status StudyOutputs::take(const PointRecord &record)
{
    for (size_t i = 0; i < record.analyses.size(); ++i)
        if (Status s = add(static_cast<size_t>(record.index), i, record.analyses[i]); !s)
            return s;
    return ok_status();
}

Status StudyOutputs::finish()
{
    if (!stepped())
        return ok_status();
    for (const std::unique_ptr<Analysis> &a : analyses_) {
        if (!a->files.table || a->collected.points.empty())
            continue;
        separate_table();
        if (a->collected.points.front().results.analysis == "op")
            write_stepped_op_table(table_, a->collected);
        else
            write_stepped_sweep_table(table_, a->collected);
    }
    table_.flush();
    for (const std::unique_ptr<Analysis> &a : analyses_) {
        for (std::ofstream *f : {&a->csv, &a->raw})
            if (f->is_open())
                f->close();
        if (!a->files.csv.empty() && !a->columns.empty())
            written_(a->files.csv);
        if (!a->files.raw.empty() && !a->columns.empty())
            written_(a->files.raw);
        if (!a->files.plot.empty() && !a->collected.points.empty()) {
            if (Status s = write_family_plot_file(a->files.plot, a->collected); !s)
                return s;
            written_(a->files.plot);
        }
    }
    return ok_status();
}

} // namespace ams
