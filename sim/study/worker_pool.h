// Worker processes for a study. Each is forked from the study and runs one
// point at a time: it reads a point number from its command pipe, runs the
// job and sends back the bytes it returns. A plug-in's module state, the
// host services' current instance and every warning stay inside the process
// that ran the point, and a point that crashes its worker costs that point
// only: the worker is replaced, as is one that runs a point longer than
// the point timeout.
#ifndef AMS_SIM_STUDY_WORKER_POOL_H
#define AMS_SIM_STUDY_WORKER_POOL_H

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/expected.h"
#include "study/stop_signals.h"

namespace ams {

class WorkerPool {
public:
    // Runs in the worker; its result goes back to the study.
    using Job = std::function<std::string(uint64_t point)>;

    // point_timeout: seconds a point may run (0: no limit).
    WorkerPool(size_t size, Job job, const StopSignals &signals, double point_timeout = 0.0);
    ~WorkerPool(); // workers still busy are killed
    WorkerPool(const WorkerPool &) = delete;
    WorkerPool &operator=(const WorkerPool &) = delete;

    Status start();
    bool has_idle() const;
    size_t busy() const;
    Status assign(uint64_t point); // to an idle worker

    struct Event {
        enum class Kind { Done, Lost, Stopped };
        Kind kind = Kind::Done;
        uint64_t point = 0;
        std::string bytes; // Done: what the job returned
        std::string why;   // Lost: how the worker ended
    };
    // The next answer of a busy worker, a worker lost while running a point
    // (it is replaced), or Stopped when a stop signal came.
    Expected<Event> next();
    // Kills every worker at once.
    void stop();

private:
    struct Worker {
        pid_t pid = -1;
        int commands = -1; // the study writes point numbers here
        int answers = -1;  // and reads the job's results here
        bool busy = false;
        uint64_t point = 0;
        std::chrono::steady_clock::time_point started;
        std::string buffer;
    };
    using Clock = std::chrono::steady_clock;

    Status spawn(Worker &w);
    [[noreturn]] void serve(pid_t study, int commands, int answers);
    std::string reap(Worker &w);                                // closes its pipes, waits, says how it ended
    Expected<Event> replace(Worker &w, const std::string &why); // a new worker; the point lost
    Worker *overdue(Clock::time_point now);
    bool wait_until(Clock::time_point now, timespec &out) const; // false: no limit

    std::vector<Worker> workers_;
    Job job_;
    const StopSignals &signals_;
    double point_timeout_;
};

} // namespace ams

#endif
