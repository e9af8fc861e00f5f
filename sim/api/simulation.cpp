/*
 * Runs a deck from request to result, holding the process-wide lock throughout. load_deck reads
 * and checks it; a deck with steps then goes to run_points, which hands its points to run_study,
 * and another deck goes to run_single, which builds the circuit here and runs its analyses. In a
 * single run FollowedRun stands between the analyses and the KeptAnalyses that fill the record,
 * adding progress and the poll for a stop. Errors come back as values: each path turns them into
 * result.failure, and what was gathered before the failure stays in the result.
 */
#include "api/simulation.h"

#include <complex>
#include <cstdlib>
#include <mutex>
#include <regex>

#include "common/cores.h"
#include "engine/circuit_build.h"
#include "output/sinks.h"
#include "run/deck_run.h"
#include "study/study_runner.h"

namespace ams {

namespace {

// One simulation at a time in this process (see the header).
std::mutex &run_lock()
{
    // Made at the first call, which the language guards against two threads arriving together.
    static std::mutex lock;
    return lock;
}

// Copies the records into the result in the order they are handed over; the vector must outlive
// the sink.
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

// Fails the analysis at the first point after a stop was asked for.
class StopCheck : public ResultSink {
public:
    // Keeps a reference, so the function must outlive this sink. FollowedRun passes its own member
    // for that reason.
    explicit StopCheck(const std::function<bool()> &stop) : stop_(stop) {}
    Status begin(const ResultShape &) override { return check(); }
    Status add(double, double, const std::vector<double> &) override { return check(); }
    Status add(double, double, const std::vector<std::complex<double>> &) override { return check(); }
    // Does not poll: a stop asked for after the last point leaves a completed analysis completed.
    Status end() override { return ok_status(); }

private:
    Status check() const { return stop_() ? Status(Error{"stopped"}) : ok_status(); }
    const std::function<bool()> &stop_;
};

// The analyses kept, their progress told as a fraction of the whole run and
// a stop asked for checked at every point.
class FollowedRun : public DeckDestination {
public:
    // The lambda captures `this` and check_ refers to the member stop_, so a copied or moved
    // object would still point into the old one.
    FollowedRun(DeckDestination &kept, const RunRequest &request, size_t analyses)
        : kept_(kept), request_(request), analyses_(static_cast<double>(analyses))
    {
        // Latched: once the request says stop, it is not asked again and the answer stays true, so
        // stopped() agrees with the error the analysis ended on.
        stop_ = [this] { return stopped_ = stopped_ || request_.stop(); };
    }
    bool stopped() const { return stopped_; }

    Status begin_analysis(size_t i, const Analysis &a, ResultSink *&points, Progress &progress) override
    {
        // The kept destination goes first because it sets `points`, which is wrapped below.
        if (Status s = kept_.begin_analysis(i, a, points, progress); !s)
            return s;
        // The fraction f of analysis i becomes one of the whole run, each analysis weighing the
        // same: halfway through the second of four gives (1 + 0.5) / 4 = 0.375.
        if (request_.progress)
            progress = [this, i](double f) { request_.progress((static_cast<double>(i) + f) / analyses_); };
        // Returning here also keeps stop_ from being called, since request_.stop is empty and
        // calling it would throw.
        if (!request_.stop)
            return ok_status();
        // One fan-out per analysis; the pointer handed out through `points` is good until the next
        // begin_analysis replaces it.
        fanout_ = std::make_unique<SinkFanout>();
        fanout_->attach(check_);
        fanout_->attach(*points);
        points = fanout_.get();
        return ok_status();
    }

    Status end_analysis(size_t i, const Expected<RunReport> &run,
                        const std::vector<MeasureResult> &measurements) override
    {
        return kept_.end_analysis(i, run, measurements);
    }

private:
    DeckDestination &kept_;
    const RunRequest &request_;
    double analyses_;
    bool stopped_ = false;
    std::function<bool()> stop_;
    StopCheck check_{stop_};
    std::unique_ptr<SinkFanout> fanout_;
};

void run_single(const RunRequest &request, LoadedDeck &loaded, RunResult &result)
{
    // Added before the build, so even a circuit that cannot be built leaves its one record, marked
    // failed with the error.
    PointRecord &record = result.points.emplace_back();
    Expected<CircuitPtr> circuit = build_circuit(loaded.netlist, loaded.model_search);
    Status status = circuit ? ok_status() : Status(circuit.error());
    bool stopped = false;
    if (circuit) {
        record.notes = build_notes(**circuit);
        KeptAnalyses kept(record);
        FollowedRun followed(kept, request, loaded.netlist.analyses.size());
        status = run_deck_analyses(**circuit, loaded.netlist, followed);
        stopped = followed.stopped();
    }
    // Tested before the status, since a stop also arrives as an error. A stopped run's record is
    // not marked failed.
    if (stopped) {
        result.failure = failure_from(RunFailure::Kind::Stopped, "stopped");
    } else if (!status) {
        record.failed = true;
        record.error = status.error().message;
        result.failure = failure_from(RunFailure::Kind::Simulation, record.error);
    }
}

// Runs every point of the study. The request's stop function is not consulted here; a stop comes
// as a signal reported by run_study.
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
    Expected<StudyRun> study =
        run_study(loaded.setup(), indices, request.jobs ? request.jobs : available_cores(), collect, progress);
    if (!study) {
        result.failure = failure_from(RunFailure::Kind::Simulation, study.error().message);
        return;
    }
    // Comes before the search for failed points, so an interrupted study is reported as stopped
    // even if some point had failed.
    if (study->stop_signal) {
        result.failure = failure_from(RunFailure::Kind::Stopped,
                                      std::string("stopped by signal ") + std::to_string(study->stop_signal));
        return;
    }
    // A failed point does not discard the others. The first failed record in the order collected
    // supplies the failure, and its index tells the caller which point it was.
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
    // Compiled once. The file part is matched as short as possible but must be followed by two
    // numbers, so a colon inside a path does not end it early. From "deck.cir:3:7: message" come
    // deck.cir, 3 and 7; the message itself keeps its place.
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
    // Filled in before the run, so the caller has the axes and the deck's notes even when the
    // simulation fails.
    result.steps = (*loaded)->points->axes();
    result.notes = (*loaded)->netlist.notes;
    if ((*loaded)->is_study())
        run_points(request, **loaded, result);
    else
        run_single(request, **loaded, result);
    return result;
}

} // namespace ams
