// Sparse LU for the MNA system on its pattern (sparse_pattern.h): one
// symbolic analysis shared by the real and complex factorisations, and
// numeric refactorisation while the pivots stay sound.
// With reuse on (the default), a matrix bit for bit the one last factored
// keeps its factors: the answer a fresh computation would give, without its
// cost (a linear circuit at a fixed step).
#ifndef AMS_SIM_LINEAR_SPARSE_SOLVER_H
#define AMS_SIM_LINEAR_SPARSE_SOLVER_H

#include <complex>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/expected.h"
#include "linear/formed_values.h"
#include "linear/sparse_pattern.h"
#include "linear/solution_watcher.h"

namespace ams {

struct KluState; // the KLU objects, kept out of this header

class SparseLu {
public:
    // unknown_name names a row/column in the "singular matrix" message.
    using Namer = std::function<std::string(int unknown)>;
    SparseLu(const SparsePattern &pattern, Namer unknown_name);
    ~SparseLu();
    SparseLu(const SparseLu &) = delete;
    SparseLu &operator=(const SparseLu &) = delete;

    // Factor values laid out by the pattern; then solve rhs in place.
    // `known_new`: the caller found holds_factors_of(values) false already.
    Status factor(const std::vector<double> &values, bool known_new = false);
    Status solve(std::vector<double> &rhs);
    Status factor(const std::vector<std::complex<double>> &values, bool known_new = false);
    Status solve(std::vector<std::complex<double>> &rhs);

    // Independent systems of one pattern (the frequencies of an AC sweep):
    // the first is factored and its pivots stay; each later one is
    // refactored with them, and one that would lose too much accuracy that
    // way gets a factorisation of its own for its solve only. A system then
    // gets the same factors, to the bit, whichever came before it.
    Status factor_with_first_pivots(const std::vector<std::complex<double>> &values);

    // Systems of that kind, each factored as factor_with_first_pivots()
    // would and solved in place: the same solution to the bit, and
    // status[i] the same status for systems[i]. kComplexLanes of them at a
    // time go side by side on the first system's pivots; from the first
    // call that finds them in hand, they alone hold those pivots, and
    // factor_with_first_pivots() and the complex solve() have no factors.
    // A system whose `formed` is set holds only the given entries in
    // values: the others are formed at `omega` where they are read.
    static constexpr int kComplexLanes = 2;
    struct ComplexSystem {
        const std::vector<std::complex<double>> *values;
        std::vector<std::complex<double>> *rhs;
        const FormedValues *formed = nullptr;
        double omega = 0.0;
    };
    void solve_with_first_pivots(const ComplexSystem *systems, int count, Status *status);

    // True when reuse is on and `values` are those of the factors in hand,
    // so factor() has nothing to do (and they are known to be finite).
    bool holds_factors_of(const std::vector<double> &values) const;
    bool holds_factors_of(const std::vector<std::complex<double>> &values) const;

    // The analysis of `other`, where it has one and the same pattern (the
    // analysis of a pattern is the same whoever makes it), instead of one
    // of its own.
    void share_analysis(const SparseLu &other);

    // Off: every factor() factors.
    void set_reuse(bool on) { reuse_ = on; }
    // Told of the real solves' unknowns as they become final (nullptr:
    // nobody); a solve that cannot tell ends unwatched.
    void watch(SolutionWatcher *watcher);
    // The last real solve's solution is known to be finite throughout
    // (false: not known).
    bool solution_finite() const;

private:
    bool reuse_ = true;
    Namer name_;
    std::unique_ptr<KluState> klu_;
};

} // namespace ams

#endif
