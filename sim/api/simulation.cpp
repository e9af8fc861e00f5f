#include "api/simulation.h"

#include <cstdlib>
#include <mutex>
#include <regex>

#include "common/cores.h"
#include "study/study_runner.h"

namespace ams {

namespace {

// One simulation at a time in this process (see the header).
std::mutex &run_lock()
{
    static std::mutex lock;
    return lock;
}

class Collect : public StudySink {
public:
    explicit Collect(std::vector<PointRecord> &into) : into_(into) {}
    Status take(const PointRecord &record) override
    {
        into_.push_back(record);
        return ok_status();
    }

private:
    std::vector<PointRecord> &into_;
};

void run_single(const RunRequest &request, LoadedDeck &loaded, RunResult &result)
{
    bool stopped = false;
    PointHooks hooks;
    const size_t analyses = loaded.netlist.analyses.size();
    if (request.progress)
        hooks.progress = [&](size_t i, double f) {
            request.progress((static_cast<double>(i) + f) / static_cast<double>(analyses));
        };
    if (request.stop)
        hooks.stop = [&] { return stopped = stopped || request.stop(); };
    result.points.push_back(run_netlist(loaded.netlist, loaded.model_search, hooks));
    const PointRecord &record = result.points.back();
    if (stopped)
        result.failure = failure_from(RunFailure::Kind::Stopped, "stopped");
    else if (record.failed)
        result.failure = failure_from(RunFailure::Kind::Simulation, record.error);
}

void run_points(const RunRequest &request, const LoadedDeck &loaded, RunResult &result)
{
    std::vector<size_t> indices;
    for (size_t i = 0; i < loaded.points->count(); ++i)
        indices.push_back(i);
    Collect collect(result.points);
    PointProgress progress;
    if (request.progress)
        progress = [&](size_t done, size_t total) {
            request.progress(static_cast<double>(done) / static_cast<double>(total));
        };
    Expected<StudyRun> study = run_study(loaded.setup(), indices, request.jobs ? request.jobs : available_cores(),
                                         collect, progress);
    if (!study) {
        result.failure = failure_from(RunFailure::Kind::Simulation, study.error().message);
        return;
    }
    if (study->stop_signal) {
        result.failure = failure_from(RunFailure::Kind::Stopped,
                                      std::string("stopped by signal ") + std::to_string(study->stop_signal));
        return;
    }
    for (const PointRecord &p : result.points)
        if (p.failed) {
            result.failure = failure_from(RunFailure::Kind::Simulation, p.error);
            result.failure->point = static_cast<long>(p.index);
            return;
        }
}

} // namespace

RunFailure failure_from(RunFailure::Kind kind, const std::string &message)
{
    RunFailure f;
    f.kind = kind;
    f.message = message;
    static const std::regex located(R"(^(.+?):([0-9]+):([0-9]+): )");
    std::smatch m;
    if (std::regex_search(message, m, located)) {
        f.file = m[1];
        f.line = std::strtol(m[2].str().c_str(), nullptr, 10);
        f.column = std::strtol(m[3].str().c_str(), nullptr, 10);
    }
    return f;
}

RunResult run(const RunRequest &request)
{
    std::lock_guard<std::mutex> one_at_a_time(run_lock());
    RunResult result;
    Expected<std::unique_ptr<LoadedDeck>> loaded = load_deck(request.deck, request.settings);
    if (!loaded) {
        result.failure = failure_from(RunFailure::Kind::Netlist, loaded.error().message);
        return result;
    }
    result.steps = (*loaded)->points->axes();
    result.notes = (*loaded)->netlist.notes;
    if ((*loaded)->is_study())
        run_points(request, **loaded, result);
    else
        run_single(request, **loaded, result);
    return result;
}

} // namespace ams
