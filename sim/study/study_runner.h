// Runs the points of a study on worker processes and hands their records
// to a sink in the order of the points, whatever order they finish in.
#ifndef AMS_SIM_STUDY_STUDY_RUNNER_H
#define AMS_SIM_STUDY_STUDY_RUNNER_H

#include <cstddef>
#include <functional>
#include <vector>

#include "common/expected.h"
#include "study/point_record.h"
#include "study/point_runner.h"
#include "study/study_sink.h"

namespace ams {

struct StudyRun {
    size_t failed = 0;
    std::vector<size_t> not_run; // stopped before these points finished
    int stop_signal = 0;         // the signal that stopped the study, 0 if none
};

// Points finished so far, of the total.
using PointProgress = std::function<void(size_t done, size_t total)>;

// Runs the points `indices` (increasing) on min(jobs, their number)
// workers. A stop signal ends the study at once: the points that finished
// are handed over in order, the others listed as not run. A point that runs
// longer than point_timeout seconds (0: no limit) is stopped and failed.
Expected<StudyRun> run_study(const StudySetup &setup, const std::vector<size_t> &indices, size_t jobs, StudySink &sink,
                             const PointProgress &progress, double point_timeout = 0.0);

} // namespace ams

#endif
