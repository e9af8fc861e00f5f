/*
 * Prints results as text tables with aligned columns. Cells are turned into strings first, because
 * a column's width depends on all its rows, and write_aligned lays them out for every table but
 * the single operating point. The write functions take finished results, while TerminalWriter
 * receives points one by one: it keeps rows up to a limit and tracks each signal's extremes beside
 * them. Its end then prints the full table, or a summary if the limit was passed.
 */
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "output/output_table.h"
#include "output/columns.h"

namespace ams {

namespace {

// Twelve significant digits hide rounding noise, so 0.1 + 0.2 prints as 0.3. The longest results,
// such as -1.23456789012e-308, fit the buffer easily.
std::string format_value(double v)
{
    // Negative zero compares equal to zero, so this assignment drops its sign.
    if (v == 0.0)
        v = 0.0; // "-0" means nothing to a reader
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.12g", v);
    return buf;
}

// A string longer than the width is written whole, never cut.
void pad_to(std::ostream &out, const std::string &s, size_t width)
{
    out << s;
    for (size_t i = s.size(); i < width; ++i)
        out << ' ';
}

// Columns two blanks apart, numbers right-aligned so their digits line
// up; the first column left-aligned when it holds names. An empty row is a
// blank line.
void write_aligned(std::ostream &out, const std::vector<std::string> &header,
                   const std::vector<std::vector<std::string>> &rows, const std::string &indent, bool names_first)
{
    // Each width is the longest cell of its column, header included. Rows may be shorter than the
    // header, as the empty separator rows are, but not longer, since emit looks up a width for
    // every cell.
    std::vector<size_t> width(header.size());
    for (size_t c = 0; c < header.size(); ++c) {
        width[c] = header[c].size();
        for (const auto &row : rows)
            if (c < row.size())
                width[c] = std::max(width[c], row[c].size());
    }
    auto emit = [&](const std::vector<std::string> &cells) {
        out << indent;
        for (size_t c = 0; c < cells.size(); ++c) {
            if (c)
                out << "  ";
            // The subtraction is unsigned and stays valid because the widths were taken from these
            // same cells: in a column of width 5, "12" gets three blanks before it.
            if (c == 0 && names_first)
                pad_to(out, cells[0], width[0]);
            else
                out << std::string(width[c] - cells[c].size(), ' ') << cells[c];
        }
        out << '\n';
    };
    emit(header);
    for (const auto &row : rows)
        emit(row);
}

} // namespace

void write_op_table(std::ostream &out, const Results &r)
{
    out << "Operating point";
    if (!r.title.empty())
        out << ": " << r.title;
    out << '\n';
    // The first pass formats the values and finds the widest name and value; the second prints
    // with those widths.
    size_t name_width = 0, value_width = 0;
    std::vector<std::string> values;
    for (size_t s = 0; s < r.signals.size(); ++s) {
        // Without a solved point each signal is still listed, with "?" in place of its value.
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

namespace {

// The rows of one sweep's results, each led by `lead`.
void sweep_rows(const Results &r, const std::vector<double> &lead, std::vector<std::vector<std::string>> &rows)
{
    // The order of cells is the lead values, the scale, the outer value if there is one, then the
    // signals. sweep_header must name the columns in that order.
    for (size_t p = 0; p < r.scale.size(); ++p) {
        std::vector<std::string> row;
        for (double v : lead)
            row.push_back(format_value(v));
        row.push_back(format_value(r.scale[p]));
        if (!r.outer_name.empty())
            row.push_back(format_value(r.outer[p]));
        for (size_t s = 0; s < r.signals.size(); ++s) {
            // A complex signal fills two columns, real part then imaginary part.
            if (r.is_complex) {
                row.push_back(format_value(r.cplx[p][s].real()));
                row.push_back(format_value(r.cplx[p][s].imag()));
            } else {
                row.push_back(format_value(r.real[p][s]));
            }
        }
        rows.push_back(std::move(row));
    }
}

// Builds the names for the cells of sweep_rows. The counts must agree, so complex results need two
// value names per signal, and the step names must match the lead values in number.
std::vector<std::string> sweep_header(const std::vector<std::string> &lead_names, const ResultShape &r)
{
    std::vector<std::string> header = lead_names;
    for (std::string &name : scale_columns(r))
        header.push_back(std::move(name));
    for (std::string &name : value_columns(r))
        header.push_back(std::move(name));
    return header;
}

} // namespace

void write_sweep_table(std::ostream &out, const Results &r)
{
    // No lead values or names are passed, as a single sweep has no steps.
    std::vector<std::vector<std::string>> rows;
    sweep_rows(r, {}, rows);
    write_aligned(out, sweep_header({}, r), rows, "", false);
}

void write_stepped_sweep_table(std::ostream &out, const SteppedResults &results)
{
    if (results.points.empty())
        return;
    std::vector<std::vector<std::string>> rows;
    for (const SteppedResults::Point &p : results.points) {
        // The empty row prints as a blank line between the points of the study; none is added
        // while there are no rows yet.
        if (!rows.empty())
            rows.emplace_back();
        sweep_rows(p.results, p.values, rows);
    }
    // One header serves all points, taken from the first, so the points are expected to have the
    // same signals.
    write_aligned(out, sweep_header(results.step_names, results.points.front().results), rows, "", false);
}

void write_stepped_sweep_summary(std::ostream &out, const SteppedResults &results)
{
    if (results.points.empty())
        return;
    // Counts the rows of all points together: 200 points of 1001 rows each are reported as 200200.
    size_t total = 0;
    for (const SteppedResults::Point &p : results.points)
        total += p.results.scale.size();
    const Results &first = results.points.front().results;
    const std::string scale = first.scale_name.empty() ? "point" : first.scale_name;
    out << total << " rows in " << results.points.size() << " points, too many to print; each signal's lowest and "
        << "highest value" << (first.is_complex ? " (magnitude)" : "") << ", at which " << scale << ", and its last:\n";
    std::vector<std::string> header = results.step_names;
    header.insert(header.end(), {"signal", "lowest", "at", "highest", "at", "last"});
    std::vector<std::vector<std::string>> rows;
    for (const SteppedResults::Point &p : results.points) {
        const Results &r = p.results;
        for (size_t s = 0; s < r.signals.size(); ++s) {
            // Indexes rather than values are kept, so that the scale at each extreme can be looked
            // up afterwards. The strict comparisons leave the first of several equal values in
            // place.
            size_t low = 0, high = 0;
            // Complex values have no order of their own, so they are compared and printed by
            // magnitude.
            auto value = [&](size_t k) { return r.is_complex ? std::abs(r.cplx[k][s]) : r.real[k][s]; };
            const size_t n = r.is_complex ? r.cplx.size() : r.real.size();
            // A point without rows gets no line; going on would read row 0 and compute n - 1 from
            // zero.
            if (n == 0)
                continue;
            for (size_t k = 1; k < n; ++k) {
                if (value(k) < value(low))
                    low = k;
                if (value(k) > value(high))
                    high = k;
            }
            std::vector<std::string> row;
            for (double v : p.values)
                row.push_back(format_value(v));
            row.insert(row.end(), {r.signals[s].name, format_value(value(low)), format_value(r.scale[low]),
                                   format_value(value(high)), format_value(r.scale[high]), format_value(value(n - 1))});
            rows.push_back(std::move(row));
        }
    }
    write_aligned(out, header, rows, "  ", true);
    out << "(-o FILE.csv or -r FILE.raw writes every point)\n";
}

void write_stepped_op_table(std::ostream &out, const SteppedResults &results)
{
    if (results.points.empty())
        return;
    const Results &first = results.points.front().results;
    out << "Operating points";
    if (!first.title.empty())
        out << ": " << first.title;
    out << '\n';
    // Columns are the step names, then the signals of the first point with their units. Each study
    // point becomes one row, unlike in the sweep tables.
    std::vector<std::string> header = results.step_names;
    for (const Signal &s : first.signals)
        header.push_back(s.unit.empty() ? s.name : s.name + " (" + s.unit + ")");
    std::vector<std::vector<std::string>> rows;
    for (const SteppedResults::Point &p : results.points) {
        std::vector<std::string> row;
        for (double v : p.values)
            row.push_back(format_value(v));
        for (size_t s = 0; s < p.results.signals.size(); ++s)
            row.push_back(p.results.real.empty() ? std::string("?") : format_value(p.results.real[0][s]));
        rows.push_back(std::move(row));
    }
    write_aligned(out, header, rows, "", false);
}

void write_stepped_measurements_table(std::ostream &out, const SteppedMeasurements &measured)
{
    if (measured.points.empty())
        return;
    out << "Measurements\n";
    std::vector<std::string> header = measured.step_names;
    for (const MeasureResult &r : measured.points.front().results)
        header.push_back(r.name);
    std::vector<std::vector<std::string>> rows;
    for (const SteppedMeasurements::Point &p : measured.points) {
        std::vector<std::string> row;
        for (double v : p.values)
            row.push_back(format_value(v));
        // A measurement that was not made still takes a cell, so the later values stay under their
        // own names.
        for (const MeasureResult &r : p.results)
            row.push_back(r.made ? format_value(r.value) : std::string("-"));
        rows.push_back(std::move(row));
    }
    write_aligned(out, header, rows, "", false);
}

TerminalWriter::TerminalWriter(std::ostream &out, size_t max_rows) : out_(out), max_rows_(max_rows) {}

Status TerminalWriter::begin(const ResultShape &shape)
{
    table_ = Results{};
    // Copies only the shape, so the title, signals and names are known while the rows start out
    // empty. Together with the resets around it this clears what an earlier run left behind.
    static_cast<ResultShape &>(table_) = shape;
    points_ = 0;
    extremes_.assign(shape.signals.size(), Extremes{});
    return ok_status();
}

// Updates one signal's lowest, highest and last value. For -3, 5, -3 at scales 0, 1, 2 it ends
// with low -3 at 0, high 5 at 1 and last -3, as an equal value does not move an extreme.
void TerminalWriter::track(double scale, size_t signal, double v)
{
    Extremes &e = extremes_[signal];
    // points_ is still 0 during the first point, which makes that point set both extremes whatever
    // its value. The count must therefore rise only after all signals are tracked.
    if (points_ == 0 || v < e.low) {
        e.low = v;
        e.low_at = scale;
    }
    if (points_ == 0 || v > e.high) {
        e.high = v;
        e.high_at = scale;
    }
    e.last = v;
}

// Counts the point and stores it in `rows`, the real or complex part of table_. With a limit of
// 100 the first 100 points are stored and the 101st drops them all; from then on `rows` is empty
// and later points are only counted.
template <class T>
void TerminalWriter::keep(double scale, double outer, const std::vector<T> &values, std::vector<std::vector<T>> &rows)
{
    // An operating point is one row, however small the limit.
    if (++points_ <= max_rows_ || table_.analysis == Analysis::Kind::Op) {
        table_.scale.push_back(scale);
        if (!table_.outer_name.empty())
            table_.outer.push_back(outer);
        rows.push_back(values);
    } else if (!rows.empty()) { // a summary from here on: the table goes
        table_.scale = {};
        table_.outer = {};
        rows = {};
    }
}

Status TerminalWriter::add(double scale, double outer, const std::vector<double> &values)
{
    // Tracking comes before keep, which raises points_. It covers every point, since whether the
    // limit will be passed is not known until it happens.
    for (size_t s = 0; s < values.size(); ++s)
        track(scale, s, values[s]);
    keep(scale, outer, values, table_.real);
    return ok_status();
}

Status TerminalWriter::add(double scale, double outer, const std::vector<std::complex<double>> &values)
{
    // Extremes are of the magnitude, while keep stores the complex values themselves for the full
    // table.
    for (size_t s = 0; s < values.size(); ++s)
        track(scale, s, std::abs(values[s]));
    keep(scale, outer, values, table_.cplx);
    return ok_status();
}

// Too long for a terminal: where each signal went, and how to get it all.
Status TerminalWriter::end()
{
    // An operating point is printed in its own layout, whatever the limit.
    if (table_.analysis == Analysis::Kind::Op) {
        write_op_table(out_, table_);
        return ok_status();
    }
    // The same limit as in keep, so the stored rows are complete whenever the table is printed. A
    // sweep without points prints just its header.
    if (points_ <= max_rows_) {
        write_sweep_table(out_, table_);
        return ok_status();
    }
    const std::string scale = table_.scale_name.empty() ? "point" : table_.scale_name;
    out_ << points_ << " points, too many to print; each signal's lowest and highest value"
         << (table_.is_complex ? " (magnitude)" : "") << ", at which " << scale << ", and its last:\n";
    std::vector<std::string> header{"signal", "lowest", "at", "highest", "at", "last"};
    std::vector<std::vector<std::string>> rows;
    // At least one point has arrived on this path, so the extremes hold real values. The signal
    // names are still there, as keep discards rows but not the shape.
    for (size_t s = 0; s < extremes_.size(); ++s) {
        const Extremes &e = extremes_[s];
        rows.push_back({table_.signals[s].name, format_value(e.low), format_value(e.low_at), format_value(e.high),
                        format_value(e.high_at), format_value(e.last)});
    }
    write_aligned(out_, header, rows, "  ", true);
    out_ << "(-o FILE.csv or -r FILE.raw writes every point)\n";
    return ok_status();
}

} // namespace ams
