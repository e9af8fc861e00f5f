// Where a study's results go, analysis by analysis: the files of -o, -r and
// --plot, the measurements beside the CSV and the tables on standard
// output. A study without steps writes exactly what a single run writes. A
// stepped one writes one CSV per analysis with the step values as leading
// columns, a raw file with one plot per point and a measurements CSV with a
// row per point, all appended and flushed point by point so that they are
// valid files whenever the study stops; the tables and the family plot
// follow when it ends.
#ifndef AMS_SIM_STUDY_STUDY_OUTPUTS_H
#define AMS_SIM_STUDY_STUDY_OUTPUTS_H

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "common/expected.h"
#include "output/output_plan.h"
#include "output/stepped_results.h"
#include "study/point_record.h"
#include "study/study_points.h"
#include "study/study_sink.h"

namespace ams {

class StudyOutputs : public StudySink {
public:
    using Written = std::function<void(const std::string &path)>;

    StudyOutputs(const StudyPoints &points, std::vector<AnalysisOutputs> outputs, std::ostream &table, Written written);
    ~StudyOutputs() override;

    // Each completed analysis of the point; points come in order.
    Status take(const PointRecord &record) override;
    // Tables and plots of a stepped study.
    Status finish();

private:
    struct Analysis;
    bool stepped() const { return !points_.axes().empty(); }
    Status add_plain(size_t analysis, const Results &results, const std::vector<MeasureResult> &measurements);
    Status add_stepped(Analysis &a, size_t point, const Results &results,
                       const std::vector<MeasureResult> &measurements);

    const StudyPoints &points_;
    std::vector<std::unique_ptr<Analysis>> analyses_;
    std::ostream &table_;
    Written written_;
    bool printed_ = false; // a table went out already
    std::string date_;     // of every plot of the raw files
};

} // namespace ams

#endif
