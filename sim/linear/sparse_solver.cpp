#include "linear/sparse_solver.h"

#include <klu.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "linear/klu_complex_layout.h"
#include "linear/klu_real_layout.h"
#include "linear/real_refactor.h"
#include "linear/triangular_factors.h"

namespace ams {

// A pivot below one ulp of its (scaled) row is numerically zero.
static constexpr double kSingularRcond = DBL_EPSILON;
// A refactorisation reusing old pivots is kept only while it stays this
// close to the conditioning of the last full factorisation.
static constexpr double kRefactorLoss = 1e-3;

// The last matrix of one kind (real or complex) factored, as raw doubles,
// for telling a repeated one bit for bit.
struct SolveMemo {
    bool factors = false; // `factored` holds the values of the numeric factors
    std::vector<double> factored;

    static bool same(const std::vector<double> &kept, const double *v, size_t count)
    {
        return kept.size() == count && std::memcmp(kept.data(), v, count * sizeof(double)) == 0;
    }
};

struct KluState {
    klu_common common;
    // The analysis, shared by solvers of the same pattern (share_analysis).
    std::shared_ptr<klu_symbolic> analysis;
    klu_symbolic *symbolic = nullptr; // analysis.get()
    klu_numeric *numeric[2] = {nullptr, nullptr}; // real, complex
    double full_rcond[2] = {0.0, 0.0};
    klu_numeric *single_use = nullptr; // complex factors for the next solve only
    SolveMemo memo[2];
    std::vector<int> ap, ai; // KLU wants non-const int arrays
    // The real factors as the solves sweep them; `laid_out` while they are
    // those in hand (numeric[0]'s, or our refactorisation's on its pivots).
    TriangularFactors real_factors;
    bool laid_out = false;
    // Our refactorisation into real_factors on numeric[0]'s pivots, while
    // `own_refactor` (numeric[0]'s own values then stay those of the
    // factorisation that chose them). Planned at the first refactorisation
    // (`plan_pending`): a run that never refactors (an AC sweep after its
    // operating point) keeps no plan.
    RealRefactor real_refactor;
    bool own_refactor = false, plan_pending = false;
    // The complex factors' pattern on numeric[1]'s pivots, for systems side
    // by side; planned when first wanted (`lanes_planned`). Where
    // `lanes_ready`, the lanes alone hold those pivots: numeric[1], whose
    // values nothing needs any more, is freed for the memory.
    ComplexLaneFactors complex_lanes;
    bool lanes_planned = false, lanes_ready = false;
    bool solution_finite = false; // of the last real solve, as far as known
    SolutionWatcher *watcher = nullptr;
};

SparseLu::SparseLu(const SparsePattern &pattern, Namer unknown_name)
    : name_(std::move(unknown_name)), klu_(std::make_unique<KluState>())
{
    klu_defaults(&klu_->common);
    klu_->ap = pattern.col_start();
    klu_->ai = pattern.row_index();
}

SparseLu::~SparseLu()
{
    if (klu_->numeric[0])
        klu_free_numeric(&klu_->numeric[0], &klu_->common);
    if (klu_->numeric[1])
        klu_z_free_numeric(&klu_->numeric[1], &klu_->common);
    if (klu_->single_use)
        klu_z_free_numeric(&klu_->single_use, &klu_->common);
}

namespace {

Error singular_error(const SparseLu::Namer &name, int n, int column)
{
    if (column >= 0 && column < n && name)
        return Error{"singular matrix at " + name(column)};
    return Error{"singular matrix"};
}

// Original column of the smallest pivot, to name the culprit when the
// factorisation succeeded but is numerically singular.
template <bool Complex>
int smallest_pivot_column(const klu_symbolic *symbolic, const klu_numeric *numeric)
{
    const int n = numeric->n;
    const double *udiag = static_cast<const double *>(numeric->Udiag);
    int best = -1;
    double best_mag = INFINITY;
    for (int k = 0; k < n; ++k) {
        const double mag = Complex ? std::hypot(udiag[2 * k], udiag[2 * k + 1]) : std::fabs(udiag[k]);
        if (!(mag >= best_mag)) { // NaN counts as smallest
            best_mag = mag;
            best = k;
        }
    }
    return best >= 0 ? symbolic->Q[best] : -1;
}

} // namespace

struct FactorOps {
    // Thin dispatch so the real and complex paths share one control flow.
    template <bool Complex>
    static klu_numeric *factor(int *ap, int *ai, double *ax, klu_symbolic *s, klu_common *c)
    {
        return Complex ? klu_z_factor(ap, ai, ax, s, c) : klu_factor(ap, ai, ax, s, c);
    }
    template <bool Complex>
    static int refactor(int *ap, int *ai, double *ax, klu_symbolic *s, klu_numeric *n, klu_common *c)
    {
        return Complex ? klu_z_refactor(ap, ai, ax, s, n, c) : klu_refactor(ap, ai, ax, s, n, c);
    }
    template <bool Complex>
    static int rcond(klu_symbolic *s, klu_numeric *n, klu_common *c)
    {
        return Complex ? klu_z_rcond(s, n, c) : klu_rcond(s, n, c);
    }
    template <bool Complex>
    static void free_numeric(klu_numeric **n, klu_common *c)
    {
        if (Complex)
            klu_z_free_numeric(n, c);
        else
            klu_free_numeric(n, c);
    }
    template <bool Complex>
    static int solve(klu_symbolic *s, klu_numeric *n, int ldim, double *b, klu_common *c)
    {
        return Complex ? klu_z_solve(s, n, ldim, 1, b, c) : klu_solve(s, n, ldim, 1, b, c);
    }
};

template <bool Complex>
static Status factor_numeric(KluState &k, double *ax, const SparseLu::Namer &names);

// count: doubles in ax (two per complex value).
template <bool Complex>
static Status factor_values(KluState &k, double *ax, size_t count, bool reuse, bool known_new,
                            const SparseLu::Namer &names)
{
    SolveMemo &memo = k.memo[Complex ? 1 : 0];
    if (reuse && !known_new && memo.factors && SolveMemo::same(memo.factored, ax, count))
        return ok_status();
    memo.factors = false;
    Status s = factor_numeric<Complex>(k, ax, names);
    if (s && reuse) {
        memo.factored.assign(ax, ax + count);
        memo.factors = true;
    }
    return s;
}

static Status analysed(KluState &k)
{
    if (!k.symbolic) {
        const int n = static_cast<int>(k.ap.size()) - 1;
        k.symbolic = klu_analyze(n, k.ap.data(), k.ai.data(), &k.common);
        if (k.symbolic)
            k.analysis.reset(k.symbolic, [](klu_symbolic *symbolic) {
                klu_common common;
                klu_defaults(&common);
                klu_free_symbolic(&symbolic, &common);
            });
        if (!k.symbolic)
            return Error{"sparse matrix analysis failed (KLU status " + std::to_string(k.common.status) + ")"};
    }
    return ok_status();
}

// A factorisation with pivots of its own into `numeric`, its conditioning
// in `rcond`.
template <bool Complex>
static Status full_factor(KluState &k, double *ax, const SparseLu::Namer &names, klu_numeric *&numeric, double &rcond)
{
    const int n = static_cast<int>(k.ap.size()) - 1;
    numeric = FactorOps::factor<Complex>(k.ap.data(), k.ai.data(), ax, k.symbolic, &k.common);
    if (!numeric) {
        if (k.common.status == KLU_SINGULAR)
            return singular_error(names, n, k.common.singular_col);
        return Error{"sparse factorisation failed (KLU status " + std::to_string(k.common.status) + ")"};
    }
    FactorOps::rcond<Complex>(k.symbolic, numeric, &k.common);
    rcond = k.common.rcond;
    if (!(rcond >= kSingularRcond)) {
        const int column = smallest_pivot_column<Complex>(k.symbolic, numeric);
        FactorOps::free_numeric<Complex>(&numeric, &k.common);
        return singular_error(names, n, column);
    }
    return ok_status();
}

// The pivots of `numeric` serve `ax` while they keep close to the
// conditioning of the factorisation that chose them.
template <bool Complex>
static bool refactored(KluState &k, double *ax, klu_numeric *numeric, double full_rcond)
{
    if (!Complex && k.plan_pending && numeric == k.numeric[0]) {
        k.plan_pending = false;
        k.own_refactor = k.real_refactor.plan(k.real_factors, k.ap.data(), k.ai.data(),
                                              k.common.scale == 1 ? RowScaling::kSum : RowScaling::kMax);
    }
    if (!Complex && k.own_refactor && numeric == k.numeric[0]) {
        if (!k.real_refactor.refactor(k.ap.data(), ax, k.real_factors))
            return false;
        const double rcond = k.real_refactor.rcond();
        return rcond >= kSingularRcond && rcond >= kRefactorLoss * full_rcond;
    }
    return FactorOps::refactor<Complex>(k.ap.data(), k.ai.data(), ax, k.symbolic, numeric, &k.common) &&
           FactorOps::rcond<Complex>(k.symbolic, numeric, &k.common) && k.common.rcond >= kSingularRcond &&
           k.common.rcond >= kRefactorLoss * full_rcond;
}

// The real factors just made, into the layout the solves sweep; with a
// new factorisation, our refactorisation to be planned on it where the
// library's row scaling is one it follows.
static Status lay_out_real(KluState &k, bool new_pattern)
{
    k.laid_out = false;
    if (new_pattern)
        k.own_refactor = k.plan_pending = false;
    if (Status s = lay_out_real(*k.symbolic, *k.numeric[0], k.common, new_pattern, k.real_factors); !s)
        return s;
    k.laid_out = true;
    if (new_pattern)
        k.plan_pending = k.common.scale > 0;
    return ok_status();
}

template <bool Complex>
static Status factor_numeric(KluState &k, double *ax, const SparseLu::Namer &names)
{
    if (k.ap.size() <= 1)
        return ok_status();
    if (Status s = analysed(k); !s)
        return s;
    klu_numeric *&numeric = k.numeric[Complex ? 1 : 0];
    double &full_rcond = k.full_rcond[Complex ? 1 : 0];
    if (Complex && k.single_use)
        FactorOps::free_numeric<true>(&k.single_use, &k.common);
    if (!Complex)
        k.laid_out = false;
    if (numeric) {
        if (refactored<Complex>(k, ax, numeric, full_rcond)) {
            if (Complex)
                return ok_status();
            if (k.own_refactor) {
                k.laid_out = true;
                return ok_status();
            }
            return lay_out_real(k, false);
        }
        FactorOps::free_numeric<Complex>(&numeric, &k.common);
        if (!Complex)
            k.own_refactor = k.plan_pending = false;
    }
    if (Complex)
        k.lanes_planned = k.lanes_ready = false; // new pivots
    Status s = full_factor<Complex>(k, ax, names, numeric, full_rcond);
    if (!s || Complex)
        return s;
    return lay_out_real(k, true);
}

template <bool Complex>
static Status solve_values(KluState &k, double *b)
{
    const int n = static_cast<int>(k.ap.size()) - 1;
    if (!Complex)
        k.solution_finite = false;
    if (n <= 0)
        return ok_status();
    klu_numeric *numeric = Complex && k.single_use ? k.single_use : k.numeric[Complex ? 1 : 0];
    if (!numeric)
        return Error{"internal error: solve before factorisation"};
    if (!Complex && k.laid_out) {
        k.solution_finite = k.real_factors.solve(b, k.watcher);
        return ok_status();
    }
    if (!Complex && k.watcher)
        k.watcher->end(false, false);
    const bool solved = FactorOps::solve<Complex>(k.symbolic, numeric, n, b, &k.common);
    if (numeric == k.single_use)
        FactorOps::free_numeric<true>(&k.single_use, &k.common);
    if (!solved)
        return Error{"sparse solve failed (KLU status " + std::to_string(k.common.status) + ")"};
    return ok_status();
}

namespace {

// KLU's prototypes take non-const values but only read them.
double *raw(const std::vector<double> &v) { return const_cast<double *>(v.data()); }
double *raw(const std::vector<std::complex<double>> &v)
{
    return const_cast<double *>(reinterpret_cast<const double *>(v.data()));
}

} // namespace

Status SparseLu::factor(const std::vector<double> &values, bool known_new)
{
    return factor_values<false>(*klu_, raw(values), values.size(), reuse_, known_new, name_);
}

Status SparseLu::factor(const std::vector<std::complex<double>> &values, bool known_new)
{
    return factor_values<true>(*klu_, raw(values), 2 * values.size(), reuse_, known_new, name_);
}

Status SparseLu::solve(std::vector<double> &rhs) { return solve_values<false>(*klu_, rhs.data()); }

Status SparseLu::solve(std::vector<std::complex<double>> &rhs) { return solve_values<true>(*klu_, raw(rhs)); }

void SparseLu::watch(SolutionWatcher *watcher) { klu_->watcher = watcher; }

void SparseLu::share_analysis(const SparseLu &other)
{
    KluState &k = *klu_;
    const KluState &o = *other.klu_;
    if (!k.symbolic && o.symbolic && k.ap == o.ap && k.ai == o.ai) {
        k.analysis = o.analysis;
        k.symbolic = k.analysis.get();
    }
}

bool SparseLu::solution_finite() const { return klu_->solution_finite; }

Status SparseLu::factor_with_first_pivots(const std::vector<std::complex<double>> &values)
{
    KluState &k = *klu_;
    k.memo[1].factors = false;
    if (k.ap.size() <= 1)
        return ok_status();
    if (Status s = analysed(k); !s)
        return s;
    if (k.single_use)
        klu_z_free_numeric(&k.single_use, &k.common);
    if (k.lanes_ready)
        return Error{"internal error: the first pivots serve systems side by side only"};
    if (!k.numeric[1])
        return full_factor<true>(k, raw(values), name_, k.numeric[1], k.full_rcond[1]);
    if (refactored<true>(k, raw(values), k.numeric[1], k.full_rcond[1]))
        return ok_status();
    double rcond = 0.0;
    return full_factor<true>(k, raw(values), name_, k.single_use, rcond);
}

static_assert(SparseLu::kComplexLanes == ComplexLaneFactors::kLanes, "a batch is a system a lane");

void SparseLu::solve_with_first_pivots(const ComplexSystem *systems, int count, Status *status)
{
    KluState &k = *klu_;
    if (k.numeric[1] && !k.lanes_planned) {
        k.lanes_planned = true;
        ComplexFactorPattern p;
        if (read_complex_pattern(*k.symbolic, *k.numeric[1], k.common, k.ap.data(), k.ai.data(), p)) {
            klu_z_free_numeric(&k.numeric[1], &k.common);
            k.complex_lanes.assign_pattern(p);
            k.lanes_ready = true;
        }
    }
    // A formed system's values in full, for the library, which reads
    // every entry: written into `room` (only on the rare paths that need
    // them; the lanes form the entries themselves).
    auto full = [](const ComplexSystem &system, std::vector<std::complex<double>> &room)
        -> const std::vector<std::complex<double>> & {
        if (!system.formed)
            return *system.values;
        room = *system.values;
        form_values(*system.formed, system.omega, room);
        return room;
    };
    std::vector<std::complex<double>> room[kComplexLanes];
    if (!k.lanes_ready) {
        for (int i = 0; i < count; ++i) {
            status[i] = factor_with_first_pivots(full(systems[i], room[0]));
            if (status[i])
                status[i] = solve(*systems[i].rhs);
        }
        return;
    }
    k.memo[1].factors = false;
    if (k.single_use)
        klu_z_free_numeric(&k.single_use, &k.common);
    constexpr int kLanes = kComplexLanes;
    for (int i = 0; i < count; i += kLanes) {
        // A last batch short of systems repeats its last one in the lanes
        // left; nothing is written for them.
        const int used = std::min(kLanes, count - i);
        const Cx *a[kLanes];
        Cx *b[kLanes];
        // Formed where every lane's system is formed by the same formula;
        // otherwise a formed one is written out in full.
        const FormedValues *formed = systems[i].formed;
        for (int l = 1; l < used; ++l)
            if (systems[i + l].formed != formed)
                formed = nullptr;
        double omega[kLanes];
        for (int l = 0; l < kLanes; ++l) {
            if (l >= used) {
                a[l] = a[used - 1];
                b[l] = b[used - 1];
                omega[l] = omega[used - 1];
                continue;
            }
            const ComplexSystem &system = systems[i + l];
            a[l] = reinterpret_cast<const Cx *>((formed ? *system.values : full(system, room[l])).data());
            b[l] = reinterpret_cast<Cx *>(system.rhs->data());
            omega[l] = system.omega;
        }
        const unsigned failed = k.complex_lanes.factor_and_solve(a, b, formed, omega);
        unsigned kept = 0;
        for (int l = 0; l < used; ++l) {
            const double rcond = k.complex_lanes.rcond(l);
            if (!(failed >> l & 1u) && rcond >= kSingularRcond && rcond >= kRefactorLoss * k.full_rcond[1])
                kept |= 1u << l;
        }
        k.complex_lanes.write_solutions(b, kept);
        for (int l = 0; l < used; ++l) {
            Status &s = status[i + l];
            if (kept >> l & 1u) {
                s = ok_status();
                continue;
            }
            // As factor_with_first_pivots: factors of its own for this solve.
            double rcond = 0.0;
            s = full_factor<true>(k, raw(full(systems[i + l], room[0])), name_, k.single_use, rcond);
            if (s)
                s = solve_values<true>(k, raw(*systems[i + l].rhs));
        }
    }
}

bool SparseLu::holds_factors_of(const std::vector<double> &values) const
{
    const SolveMemo &memo = klu_->memo[0];
    return reuse_ && memo.factors && SolveMemo::same(memo.factored, raw(values), values.size());
}

bool SparseLu::holds_factors_of(const std::vector<std::complex<double>> &values) const
{
    const SolveMemo &memo = klu_->memo[1];
    return reuse_ && memo.factors && SolveMemo::same(memo.factored, raw(values), 2 * values.size());
}

} // namespace ams
