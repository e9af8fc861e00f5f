/*
 * Feeds point numbers to a pool of worker processes and turns each event that comes back into a
 * record. Records wait in a map until every earlier point has been handed to the sink, so the sink
 * sees them in order. Crashes, timeouts and unreadable answers become failed records and the study
 * goes on; an error from the pool or the sink ends it.
 */
#include "study/study_runner.h"

#include <algorithm>
#include <exception>
#include <map>

#include "common/cores.h"
#include "study/stop_signals.h"
#include "study/worker_pool.h"

namespace ams {

namespace {

std::string run_encoded(const StudySetup &setup, uint64_t index, size_t threads)
{
    PointRecord record;
    // The worker's loop has no handler of its own: an exception let through here would unwind the
    // forked child into the study's code.
    try {
        record = run_point(setup, static_cast<size_t>(index), threads);
    } catch (const std::exception &e) {
        record = PointRecord{};
        record.index = index;
        record.failed = true;
        record.error = std::string("internal error: ") + e.what();
    }
    return encode_record(record);
}

} // namespace

Expected<StudyRun> run_study(const StudySetup &setup, const std::vector<size_t> &indices, size_t jobs, StudySink &sink,
                             const PointProgress &progress, double point_timeout)
{
    StudyRun run;
    if (indices.empty())
        return run;
    // Declared before the pool, which keeps a reference to it, and so destroyed after it.
    StopSignals signals;
    // For example, 8 jobs for 3 points give 3 workers, and 16 cores then give each 5 threads.
    const size_t workers = std::max<size_t>(1, std::min(jobs, indices.size()));
    // The workers share the cores: threads inside a run take only its share.
    const size_t threads = std::max<size_t>(1, available_cores() / workers);
    WorkerPool pool(
        workers, [&setup, threads](uint64_t index) { return run_encoded(setup, index, threads); }, signals,
        point_timeout);
    if (Status s = pool.start(); !s)
        return s.error();

    // Finished points wait here until those before them are handed over;
    // dispatching stays within a window so that the wait stays short.
    const size_t window = 4 * workers;
    std::map<size_t, PointRecord> finished;
    size_t dispatched = 0, handed = 0, done = 0;
    auto hand_over = [&](PointRecord &record) -> Status {
        run.failed += record.failed;
        return sink.take(record);
    };
    while (handed < indices.size()) {
        // With 4 workers the window is 16: while position 0 is still running, positions up to 15
        // may go out, but not 16.
        while (dispatched < indices.size() && dispatched < handed + window && pool.has_idle())
            if (Status s = pool.assign(indices[dispatched++]); !s)
                return s.error();
        auto ready = finished.find(indices[handed]);
        if (ready != finished.end()) {
            if (Status s = hand_over(ready->second); !s)
                return s.error();
            finished.erase(ready);
            ++handed;
            continue;
        }
        // The point at `handed` is unfinished here, so it has been dispatched and a worker is busy
        // with it; next() returns an error when none is.
        Expected<WorkerPool::Event> event = pool.next();
        if (!event)
            return event.error();
        if (event->kind == WorkerPool::Event::Kind::Stopped) {
            pool.stop();
            run.stop_signal = StopSignals::received();
            break;
        }
        // Whatever happened, the point gets a record: without one in the map the hand-over could
        // never get past it.
        PointRecord record;
        if (event->kind == WorkerPool::Event::Kind::Lost) {
            record.index = event->point;
            record.failed = true;
            record.error = event->why;
        } else if (Expected<PointRecord> decoded = decode_record(event->bytes);
                   decoded && decoded->index == event->point) {
            record = std::move(*decoded);
        } else {
            record.index = event->point;
            record.failed = true;
            record.error = "internal error: the worker's record of the point is damaged";
        }
        finished[static_cast<size_t>(event->point)] = std::move(record);
        if (progress)
            progress(++done, indices.size());
    }
    // Stopped: what finished still goes out, in order.
    for (size_t i = handed; i < indices.size(); ++i) {
        auto ready = finished.find(indices[i]);
        if (ready == finished.end()) {
            // Points killed while running and points never dispatched both end up here.
            run.not_run.push_back(indices[i]);
            continue;
        }
        if (Status s = hand_over(ready->second); !s)
            return s.error();
    }
    return run;
}

} // namespace ams
