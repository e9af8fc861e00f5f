/*
 * Stands between whatever produces a study's points and the sink that stores them. take() prints
 * what a record has to tell and then passes the record on, while the numbers of failed and missing
 * points are gathered on the side. summary() turns them into the closing lines and the exit
 * status, so it has to come after the last point.
 */
#include "cli/point_reporter.h"

#include <csignal>
#include <cstring>

#include "measure/measurements.h"

namespace ams {

namespace {

// "3, 7, 12" with the rest counted beyond a screenful.
std::string point_list(const std::vector<size_t> &points)
{
    // Points count from 0 inside and from 1 for the user: {2, 6, 11} gives "3, 7, 12". A list of
    // 25 shows 20 and ends in " and 5 more".
    constexpr size_t kShown = 20;
    std::string out;
    for (size_t i = 0; i < points.size() && i < kShown; ++i)
        out += (i ? ", " : "") + std::to_string(points[i] + 1);
    if (points.size() > kShown)
        out += " and " + std::to_string(points.size() - kShown) + " more";
    return out;
}

} // namespace

// points, notes and next are kept by reference and must outlive the reporter; before_print may be
// empty.
PointReporter::PointReporter(const StudyPoints &points, Notes &notes, StudySink &next,
                             std::function<void()> before_print)
    : points_(points), notes_(notes), next_(next), before_print_(std::move(before_print))
{
}

std::string PointReporter::context(size_t point) const
{
    if (points_.axes().empty())
        return "";
    return "point " + std::to_string(point + 1) + " of " + std::to_string(points_.count()) + " (" +
           points_.label(point) + "): ";
}

Status PointReporter::take(const PointRecord &record)
{
    const size_t point = static_cast<size_t>(record.index);
    // A measurement that could not be made is a note, as in a single run.
    std::vector<std::string> not_made;
    for (const std::vector<MeasureResult> &measurements : record.measurements)
        for (const MeasureResult &m : measurements)
            if (!m.made)
                not_made.push_back(measurement_note(m));
    // Finds out first whether the point has anything to tell, so that a quiet point leaves the
    // progress bar alone.
    bool anything = record.failed || !record.notes.empty() || !not_made.empty();
    for (const Results &r : record.analyses)
        anything = anything || !r.warnings.empty();
    if (anything && before_print_)
        before_print_();
    // The record's own notes go without a context, so their repeats at other points are dropped.
    // Notes on measurements carry the point, so theirs are counted for summary().
    notes_.located(record.notes);
    notes_.located(not_made, context(point));
    for (const Results &r : record.analyses)
        for (const std::string &w : r.warnings)
            report_warning(w, context(point));
    if (record.failed) {
        report_error(record.error, context(point));
        failed_.push_back(point);
    }
    // A failed point is passed on as well, and the sink's status becomes the result.
    return next_.take(record);
}

int PointReporter::summary(const StudyRun &run, size_t points_asked)
{
    if (before_print_)
        before_print_();
    notes_.repeats();
    // The later cases override the earlier ones: failed or missing points give 1, but a stop by
    // signal 15 gives 143 even if points failed too.
    int status = 0;
    if (!failed_.empty()) {
        report_error(std::to_string(failed_.size()) + " of " + std::to_string(points_asked) +
                     (points_asked == 1 ? " point" : " points") + " failed: " + point_list(failed_));
        status = 1;
    }
    if (!missing_.empty()) {
        report_error(std::to_string(missing_.size()) + " of " + std::to_string(points_asked) +
                     (points_asked == 1 ? " point is" : " points are") + " missing: " + point_list(missing_));
        status = 1;
    }
    if (run.stop_signal) {
        report_error(std::string("stopped by signal ") + std::to_string(run.stop_signal) + " (" +
                     strsignal(run.stop_signal) + "): " + std::to_string(run.not_run.size()) + " of " +
                     std::to_string(points_asked) + " points not run (" + point_list(run.not_run) +
                     "); the files hold the points that finished");
        status = 128 + run.stop_signal;
    }
    return status;
}

} // namespace ams
