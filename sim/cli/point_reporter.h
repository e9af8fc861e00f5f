// Tells the user about each point of a study as it is handed over: a failed
// point with its step values, the warnings of its analyses and the notes
// about its circuit; then passes the point on.
#ifndef AMS_SIM_CLI_POINT_REPORTER_H
#define AMS_SIM_CLI_POINT_REPORTER_H

#include <functional>
#include <string>
#include <vector>

#include "cli/messages.h"
#include "study/study_points.h"
#include "study/study_runner.h"
#include "study/study_sink.h"

namespace ams {

class PointReporter : public StudySink {
public:
    // `before_print` clears the progress bar off the line.
    PointReporter(const StudyPoints &points, Notes &notes, StudySink &next, std::function<void()> before_print);

    Status take(const PointRecord &record) override;
    // A point that no part holds; the merge says why, once per part.
    void missing(size_t point) { missing_.push_back(point); }

    // "point 3 of 12 (r=2000 run=3): ", empty for a study without steps.
    std::string context(size_t point) const;
    const std::vector<size_t> &failed() const { return failed_; }

    // The closing lines and the exit status: 0, 1 when a point failed or is
    // missing, 128+N when signal N stopped the study.
    int summary(const StudyRun &run, size_t points_asked);

private:
    const StudyPoints &points_;
    Notes &notes_;
    StudySink &next_;
    std::function<void()> before_print_;
    std::vector<size_t> failed_;
    std::vector<size_t> missing_;
};

} // namespace ams

#endif
