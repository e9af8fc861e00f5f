// One point of a study: the deck expanded with the point's values, its
// circuit built (every plug-in instance elaborated afresh) and every
// analysis of the deck run on it.
#ifndef AMS_SIM_STUDY_POINT_RUNNER_H
#define AMS_SIM_STUDY_POINT_RUNNER_H

#include <functional>
#include <string>
#include <vector>

#include "common/expected.h"
#include "engine/simulator.h"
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

// What a caller in this process may follow of a run: the fraction of each
// analysis done, and a stop asked for, polled at every point an analysis
// hands on (a stopped run fails with kStopped).
struct PointHooks {
    std::function<void(size_t analysis, double fraction)> progress;
    std::function<bool()> stop;
};
extern const char *const kStopped;

// Each analysis's outputs kept whole, its measurements made as it runs.
PointRecord run_point(const StudySetup &setup, size_t index);
// The same on a netlist already read (its model search path given).
PointRecord run_netlist(const Netlist &netlist, const std::vector<std::string> &model_search,
                        const PointHooks &hooks = {});

} // namespace ams

#endif
