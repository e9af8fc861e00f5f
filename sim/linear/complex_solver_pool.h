// Factoring and solving independent complex systems of one pattern (the
// frequencies of an AC sweep) on worker threads, each worker with factors
// of its own. The caller assembles the systems on its own thread, hands
// them over by number and takes the solutions back in any order it likes.
// Every worker first factors the same system, so that all refactor with
// its pivots: a system's solution is the same bit for bit whichever worker,
// and however many, solved it, and whichever systems shared its batch.
#ifndef AMS_SIM_LINEAR_COMPLEX_SOLVER_POOL_H
#define AMS_SIM_LINEAR_COMPLEX_SOLVER_POOL_H

#include <complex>
#include <memory>
#include <vector>

#include "common/expected.h"
#include "linear/sparse_solver.h"

namespace ams {

class ComplexSolverPool {
public:
    using Values = std::vector<std::complex<double>>;
    // Systems a worker takes at once, side by side.
    static constexpr int kBatch = SparseLu::kComplexLanes;

    // workers 1 works on the caller's thread.
    ComplexSolverPool(const SparsePattern &pattern, const SparseLu::Namer &name, int workers);
    ~ComplexSolverPool();
    ComplexSolverPool(const ComplexSolverPool &) = delete;
    ComplexSolverPool &operator=(const ComplexSolverPool &) = delete;

    int workers() const { return static_cast<int>(workers_.size()); }
    // Systems in hand at most: a batch for each worker.
    size_t capacity() const { return workers_.size() * kBatch; }

    // Every worker analyses the pattern as `solver` did (see
    // SparseLu::share_analysis).
    void share_analysis(const SparseLu &solver);
    // Every worker factors `values`; the first failure comes back.
    Status prime(const Values &values);

    // System `ticket` goes into batch ticket / kBatch, which worker (batch %
    // workers()) takes once it is full or `last` says no more will come;
    // that worker's batch before must have been collected. The buffers
    // are swapped in. With `formed`, values hold only its given entries
    // (SparseLu::ComplexSystem).
    void submit(size_t ticket, Values &values, Values &rhs, bool last, const FormedValues *formed = nullptr,
                double omega = 0.0);
    // The batch in hand goes to its worker now, short as it is.
    void flush();
    // Waits for `ticket`'s batch: values comes back as it was given, rhs
    // holds the solution unless the status says otherwise.
    Status collect(size_t ticket, Values &values, Values &rhs);

    // How many workers suit a system of `nonzeros` entries when the run may
    // use `thread_budget` threads.
    static int suitable_workers(int nonzeros, size_t thread_budget);

private:
    struct Worker;
    Worker &worker_of(size_t ticket) const;
    std::vector<std::unique_ptr<Worker>> workers_;
    Worker *open_ = nullptr; // a batch that has systems and is not yet taken
};

} // namespace ams

#endif
