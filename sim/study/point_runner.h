// One point of a study: the deck expanded with the point's values, its
// circuit built (every plug-in instance elaborated afresh) and every
// analysis of the deck run on it.
#ifndef AMS_SIM_STUDY_POINT_RUNNER_H
#define AMS_SIM_STUDY_POINT_RUNNER_H

#include <string>
#include <vector>

#include "common/expected.h"
#include "run/deck_run.h"
#include "run/simulator.h"
#include "netlist/netlist_reader.h"
#include "netlist/study_plan.h"
#include "study/point_record.h"
#include "study/study_points.h"

namespace ams {

struct StudySetup {
    const PreparedDeck &deck;
    const StudyPlan &plan;
    const StudyPoints &points;
    std::vector<std::string> model_search; // folders searched for plug-ins
};

// The axes of the plan's steps, named as the results' columns are.
std::vector<StepAxis> step_axes(const StudyPlan &plan);

// The deck read at point `index`: stepped parameters overridden, the draws
// keyed by the seed and the point's run number, stepped sources and the
// temperature set.
Expected<Netlist> netlist_at(const StudySetup &setup, size_t index);

// The outputs of each analysis kept whole (one run's memory) in a record.
class KeptAnalyses : public DeckDestination {
public:
    explicit KeptAnalyses(PointRecord &record) : record_(record) {}
    Status begin_analysis(size_t, const Analysis &, ResultSink *&points, Progress &) override;
    Status end_analysis(size_t, const Expected<RunReport> &run,
                        const std::vector<MeasureResult> &measurements) override;

private:
    PointRecord &record_;
    Results results_;
    ResultTable table_{results_};
};

// Each analysis's outputs kept whole, its measurements made as it runs, on
// at most `threads` threads.
PointRecord run_point(const StudySetup &setup, size_t index, size_t threads);

} // namespace ams

#endif
