/*
 * Spreads complex solves over workers, each with its own LU object, lane buffers and, when there
 * are several, its own thread. submit swaps a system into a lane of the worker its ticket maps to;
 * a full batch or flush starts that worker, and collect waits for it and swaps the buffers back. A
 * worker's lanes belong to it between start and wait, since only the flags are guarded by its
 * mutex. prime comes before the first solve, because the solves follow its pivots.
 */
#include "linear/complex_solver_pool.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

namespace ams {

struct ComplexSolverPool::Worker {
    enum class Job { None, Prime, Solve };

    Worker(const SparsePattern &pattern, const SparseLu::Namer &name) : lu(pattern, name) { lu.set_reuse(false); }

    void run(Job what)
    {
        if (what == Job::Prime) {
            status[0] = lu.factor_with_first_pivots(values[0]);
            return;
        }
        SparseLu::ComplexSystem systems[kBatch];
        for (int l = 0; l < count; ++l)
            systems[l] = {&values[l], &rhs[l], formed[l], omega[l]};
        lu.solve_with_first_pivots(systems, count, status.data());
    }

    // The thread's loop: one job at a time, until told to stop.
    void serve()
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return job != Job::None || stop; });
            // Tested before the job, so a job posted but not yet begun is dropped on shutdown.
            if (stop)
                return;
            const Job what = job;
            // The job runs unlocked; job keeps its value and done stays false until it finishes,
            // so wait cannot return early.
            lock.unlock();
            run(what);
            lock.lock();
            job = Job::None;
            done = true;
            wake.notify_all();
        }
    }

    void start(Job what)
    {
        // Without a thread the job runs right here, and wait then returns at once.
        if (!thread.joinable()) {
            run(what);
            done = true;
            return;
        }
        const std::lock_guard<std::mutex> lock(mutex);
        job = what;
        // Cleared under the same lock that posts the job; otherwise wait could see the previous
        // job's true and hand back unsolved lanes.
        done = false;
        wake.notify_all();
    }

    void wait()
    {
        if (!thread.joinable())
            return;
        std::unique_lock<std::mutex> lock(mutex);
        wake.wait(lock, [&] { return done; });
    }

    SparseLu lu;
    // The batch: `count` systems.
    Values values[kBatch], rhs[kBatch];
    const FormedValues *formed[kBatch] = {};
    double omega[kBatch] = {};
    std::vector<Status> status = std::vector<Status>(kBatch, ok_status());
    int count = 0;
    std::mutex mutex;
    std::condition_variable wake;
    Job job = Job::None;
    bool done = true;
    bool stop = false;
    std::thread thread;
};

ComplexSolverPool::ComplexSolverPool(const SparsePattern &pattern, const SparseLu::Namer &name, int workers)
{
    const int count = std::max(1, workers);
    for (int w = 0; w < count; ++w)
        workers_.push_back(std::make_unique<Worker>(pattern, name));
    // Threads point at heap-held workers, so their addresses hold whatever the vector does.
    if (count > 1)
        for (auto &w : workers_)
            w->thread = std::thread([worker = w.get()] { worker->serve(); });
}

ComplexSolverPool::~ComplexSolverPool()
{
    for (auto &w : workers_) {
        if (!w->thread.joinable())
            continue;
        {
            const std::lock_guard<std::mutex> lock(w->mutex);
            w->stop = true;
            w->wake.notify_all();
        }
        // Joined after the lock is released: the thread needs the mutex to wake and see stop, so
        // holding it here would deadlock.
        w->thread.join();
    }
}

void ComplexSolverPool::share_analysis(const SparseLu &solver)
{
    for (auto &w : workers_)
        w->lu.share_analysis(solver);
}

Status ComplexSolverPool::prime(const Values &values)
{
    // A worker on the caller's thread factors the caller's values, without a copy.
    if (workers_.size() == 1 && !workers_[0]->thread.joinable())
        return workers_[0]->lu.factor_with_first_pivots(values);
    for (auto &w : workers_) {
        w->values[0] = values;
        w->start(Worker::Job::Prime);
    }
    Status first = ok_status();
    // Waits for every worker even after a failure, so none is still factoring on return.
    for (auto &w : workers_) {
        w->wait();
        if (first && !w->status[0])
            first = w->status[0];
    }
    return first;
}

ComplexSolverPool::Worker &ComplexSolverPool::worker_of(size_t ticket) const
{
    // Batches go round the workers in turn: with 3 workers, batch 4 goes to worker 4 % 3 = 1.
    return *workers_[ticket / kBatch % workers_.size()];
}

void ComplexSolverPool::submit(size_t ticket, Values &values, Values &rhs, bool last, const FormedValues *formed,
                               double omega)
{
    Worker &w = worker_of(ticket);
    const int lane = static_cast<int>(ticket % kBatch);
    w.values[lane].swap(values);
    w.rhs[lane].swap(rhs);
    w.formed[lane] = formed;
    w.omega[lane] = omega;
    // Taken from the lane just filled, so a batch's tickets must arrive in ascending order from
    // lane 0: lane 2 makes it 3.
    w.count = lane + 1;
    open_ = &w;
    if (w.count == kBatch || last)
        flush();
}

void ComplexSolverPool::flush()
{
    if (!open_)
        return;
    open_->start(Worker::Job::Solve);
    open_ = nullptr;
}

Status ComplexSolverPool::collect(size_t ticket, Values &values, Values &rhs)
{
    Worker &w = worker_of(ticket);
    w.wait();
    const int lane = static_cast<int>(ticket % kBatch);
    // A swap, so each ticket is collected once; a second call would swap the buffers away again.
    values.swap(w.values[lane]);
    rhs.swap(w.rhs[lane]);
    return w.status[lane];
}

// One, whatever the system and the budget: every further worker would hold
// factors and a batch of its own, about 50 MB more at 1e5 unknowns, where
// a batch side by side on one core does within a few percent of what three
// workers did one system at a time.
int ComplexSolverPool::suitable_workers(int, size_t) { return 1; }

} // namespace ams
