// Told, while a real solve runs, which unknowns are final already. The
// sweeps finish the unknowns from the last pivot to the first, each one
// waiting on the division before it; work that needs only some of them
// can be done in that wait instead of in a pass of its own afterwards.
#ifndef AMS_SIM_LINEAR_SOLUTION_WATCHER_H
#define AMS_SIM_LINEAR_SOLUTION_WATCHER_H

namespace ams {

class SolutionWatcher {
public:
    // A solve begins. pivot_unknown[k]: the unknown at pivot k, of n;
    // `order` changes whenever they do. Returns the pivot at which to be
    // told first (-1: not at all).
    virtual int begin(unsigned order, const int *pivot_unknown, int n) = 0;
    // Every unknown from pivot k on holds its final value in x (by
    // pivot). Returns the pivot at which to be told next (-1: no more).
    virtual int reached(int k, const double *x) = 0;
    // The solve is over: `watched` when it told every pivot it reached,
    // `finite` when every unknown came out finite.
    virtual void end(bool watched, bool finite) = 0;

protected:
    ~SolutionWatcher() = default;
};

} // namespace ams

#endif
