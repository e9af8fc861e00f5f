#include "thermal/foster_fit.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "thermal/curve_bins.h"
#include "thermal/least_squares.h"

namespace ams::thermal {

namespace {

// Two time constants closer than this cannot be told apart in a step
// response; a fit that needs them is splitting one term.
constexpr double kResolvableRatio = 1.5;

// Solves (A + lambda diag(A)) x = g for the symmetric positive
// semi-definite normal matrix A by Cholesky; false when not positive.
bool damped_solve(const std::vector<double> &a, size_t n, double lambda, const std::vector<double> &g,
                  std::vector<double> &x)
{
    std::vector<double> l(a);
    for (size_t i = 0; i < n; ++i)
        l[i * n + i] += lambda * std::max(a[i * n + i], 1e-30);
    for (size_t j = 0; j < n; ++j) {
        double d = l[j * n + j];
        for (size_t k = 0; k < j; ++k)
            d -= l[j * n + k] * l[j * n + k];
        if (!(d > 0))
            return false;
        l[j * n + j] = std::sqrt(d);
        for (size_t i = j + 1; i < n; ++i) {
            double v = l[i * n + j];
            for (size_t k = 0; k < j; ++k)
                v -= l[i * n + k] * l[j * n + k];
            l[i * n + j] = v / l[j * n + j];
        }
    }
    x = g;
    for (size_t i = 0; i < n; ++i) {
        for (size_t k = 0; k < i; ++k)
            x[i] -= l[i * n + k] * x[k];
        x[i] /= l[i * n + i];
    }
    for (size_t i = n; i-- > 0;) {
        for (size_t k = i + 1; k < n; ++k)
            x[i] -= l[k * n + i] * x[k];
        x[i] /= l[i * n + i];
    }
    return true;
}

// The binned curve with relative weights; parameters are ln R_i, ln tau_i
// (positive by construction).
class Problem {
public:
    explicit Problem(const Bins &bins) : t_(bins.t), z_(bins.zth), spread_(bins.spread)
    {
        zmax_ = *std::max_element(z_.begin(), z_.end());
        for (double z : z_)
            w_.push_back(1.0 / std::max(std::abs(z), 1e-6 * zmax_));
        lo_tau_ = std::log(t_.front()) - std::log(1e3);
        hi_tau_ = std::log(t_.back()) + std::log(1e3);
    }
    size_t points() const { return t_.size(); }
    double t_first() const { return t_.front(); }
    double t_last() const { return t_.back(); }

    double cost(const std::vector<double> &p) const
    {
        const std::vector<FosterTerm> f = terms(p);
        double s = 0.0;
        for (size_t k = 0; k < t_.size(); ++k) {
            const double r = residual(f, k);
            s += r * r;
        }
        return s;
    }

    // Levenberg-Marquardt from p, at most `iterations`; p becomes the best
    // found. The Jacobian leaves out the small binning term.
    double minimise(std::vector<double> &p, int iterations) const
    {
        const size_t n = p.size(), m = t_.size();
        double c = cost(p), lambda = 1e-3;
        int quiet = 0;
        std::vector<double> row(n), a(n * n), g(n), d(n);
        for (int it = 0; it < iterations && quiet < 3; ++it) {
            const std::vector<FosterTerm> f = terms(p);
            std::fill(a.begin(), a.end(), 0.0);
            std::fill(g.begin(), g.end(), 0.0);
            for (size_t k = 0; k < m; ++k) {
                // the residual and its derivatives from one exponential a term
                double z = 0.0;
                for (size_t i = 0; i < f.size(); ++i) {
                    const double u = t_[k] / f[i].tau, rise = -std::expm1(-u), e = 1.0 - rise;
                    z += f[i].r * (rise + 0.5 * spread_[k] * (u - u * u) * e);
                    row[2 * i] = w_[k] * f[i].r * rise;
                    row[2 * i + 1] = -w_[k] * f[i].r * u * e;
                }
                const double r = w_[k] * (z - z_[k]);
                for (size_t i = 0; i < n; ++i) {
                    g[i] -= row[i] * r;
                    for (size_t j = 0; j <= i; ++j)
                        a[i * n + j] += row[i] * row[j];
                }
            }
            for (size_t i = 0; i < n; ++i)
                for (size_t j = 0; j < i; ++j)
                    a[j * n + i] = a[i * n + j];
            bool stepped = false;
            while (lambda < 1e12) {
                if (damped_solve(a, n, lambda, g, d)) {
                    std::vector<double> q = p;
                    for (size_t i = 0; i < n; ++i)
                        q[i] += d[i];
                    clamp(q);
                    const double cq = cost(q);
                    if (cq < c) {
                        quiet = (c - cq) <= 1e-8 * c ? quiet + 1 : 0;
                        p = q;
                        c = cq;
                        lambda = std::max(lambda / 3, 1e-12);
                        stepped = true;
                        break;
                    }
                }
                lambda *= 4;
            }
            if (!stepped)
                break;
        }
        return c;
    }

    // ln R for fixed tau by nonnegative least squares; a term that gets
    // nothing starts small rather than at zero.
    std::vector<double> start_from(const std::vector<double> &taus) const
    {
        Matrix a(t_.size(), taus.size());
        std::vector<double> b(t_.size());
        for (size_t k = 0; k < t_.size(); ++k) {
            b[k] = w_[k] * z_[k];
            for (size_t i = 0; i < taus.size(); ++i)
                a.at(k, i) = w_[k] * -std::expm1(-t_[k] / taus[i]);
        }
        const std::vector<double> r = nonnegative_least_squares(a, b);
        std::vector<double> p;
        for (size_t i = 0; i < taus.size(); ++i) {
            p.push_back(std::log(std::max(r[i], 1e-3 * zmax_ / static_cast<double>(taus.size()))));
            p.push_back(std::log(taus[i]));
        }
        clamp(p);
        return p;
    }

private:
    static std::vector<FosterTerm> terms(const std::vector<double> &p)
    {
        std::vector<FosterTerm> f;
        for (size_t i = 0; i < p.size() / 2; ++i)
            f.push_back({std::exp(p[2 * i]), std::exp(p[2 * i + 1])});
        return f;
    }
    // The bin's mean of the model: its value at the bin's time plus half
    // its second derivative in ln t times the bin's spread.
    double residual(const std::vector<FosterTerm> &f, size_t k) const
    {
        double z = 0.0;
        for (const FosterTerm &term : f) {
            const double u = t_[k] / term.tau, rise = -std::expm1(-u);
            z += term.r * (rise + 0.5 * spread_[k] * (u - u * u) * (1.0 - rise));
        }
        return w_[k] * (z - z_[k]);
    }
    // Time constants stay within three decades of the curve, resistances
    // above a trace: beyond, the parameters no longer change the curve.
    void clamp(std::vector<double> &p) const
    {
        const double lo_r = std::log(1e-12 * zmax_), hi_r = std::log(1e3 * zmax_);
        for (size_t i = 0; i < p.size() / 2; ++i) {
            p[2 * i] = std::clamp(p[2 * i], lo_r, hi_r);
            p[2 * i + 1] = std::clamp(p[2 * i + 1], lo_tau_, hi_tau_);
        }
    }

    std::vector<double> t_, z_, spread_, w_;
    double zmax_ = 0.0, lo_tau_ = 0.0, hi_tau_ = 0.0;
};

Foster to_foster(const std::vector<double> &p)
{
    Foster f;
    for (size_t i = 0; i < p.size() / 2; ++i)
        f.push_back({std::exp(p[2 * i]), std::exp(p[2 * i + 1])});
    std::sort(f.begin(), f.end(), [](const FosterTerm &a, const FosterTerm &b) { return a.tau < b.tau; });
    return f;
}

std::vector<double> taus_of(const std::vector<double> &p)
{
    std::vector<double> t;
    for (size_t i = 0; i < p.size() / 2; ++i)
        t.push_back(std::exp(p[2 * i + 1]));
    std::sort(t.begin(), t.end());
    return t;
}

// The best fit of n terms: short runs from time constants spread evenly
// over the curve and from the fit of n - 1 with one more put in each gap
// (and beyond either end), then the best of them run to convergence.
std::vector<double> best_fit(const Problem &pb, size_t n, const std::vector<double> &fewer)
{
    std::vector<std::vector<double>> starts;
    const double l0 = std::log(pb.t_first()), l1 = std::log(pb.t_last());
    std::vector<double> even;
    for (size_t i = 0; i < n; ++i)
        even.push_back(std::exp(n == 1 ? 0.5 * (l0 + l1) : l0 + (l1 - l0) * static_cast<double>(i) / (n - 1.0)));
    starts.push_back(pb.start_from(even));
    if (!fewer.empty()) {
        const std::vector<double> t = taus_of(fewer);
        std::vector<double> places{t.front() / 10, t.back() * 10};
        for (size_t i = 0; i + 1 < t.size(); ++i)
            places.push_back(std::sqrt(t[i] * t[i + 1]));
        for (double place : places) {
            std::vector<double> taus = t;
            taus.push_back(place);
            starts.push_back(pb.start_from(taus));
        }
    }
    std::vector<double> best;
    double best_cost = std::numeric_limits<double>::infinity();
    for (std::vector<double> &p : starts) {
        const double c = pb.minimise(p, 12);
        if (c < best_cost) {
            best_cost = c;
            best = p;
        }
    }
    pb.minimise(best, 500);
    return best;
}

bool resolved(const Foster &f)
{
    for (size_t i = 0; i + 1 < f.size(); ++i)
        if (f[i + 1].tau < kResolvableRatio * f[i].tau)
            return false;
    return true;
}

} // namespace

Expected<FitResult> fit_foster(const Curve &curve, const FitOptions &options)
{
    Expected<Bins> bins = binned(curve);
    if (!bins)
        return bins.error();
    const Problem pb(*bins);
    const size_t m = pb.points();
    const size_t most =
        options.terms > 0 ? static_cast<size_t>(options.terms) : static_cast<size_t>(std::max(1, options.max_terms));
    if (2 * most >= m)
        return Error{"the curve has " + std::to_string(m) + " bins of 1/" + std::to_string(kBinsPerDecade) +
                     " decade, too few for " + std::to_string(most) + " terms"};
    FitResult out;
    out.bins = m;
    std::vector<double> fewer, chosen;
    double best_criterion = std::numeric_limits<double>::infinity();
    size_t best_terms = 0;
    for (size_t n = 1; n <= most; ++n) {
        std::vector<double> p = best_fit(pb, n, fewer);
        const double rss = pb.cost(p);
        FitTrial trial;
        trial.terms = static_cast<int>(n);
        trial.rms = std::sqrt(rss / static_cast<double>(m));
        const double floor = kAccuracyFloor * kAccuracyFloor;
        trial.criterion = static_cast<double>(m) * std::log(std::max(rss / static_cast<double>(m), floor)) +
                          2.0 * static_cast<double>(n) * std::log(static_cast<double>(m));
        trial.resolved = resolved(to_foster(p));
        out.trials.push_back(trial);
        fewer = p;
        const bool given = options.terms > 0;
        if (given ? n == most : (trial.resolved && trial.criterion < best_criterion)) {
            best_criterion = trial.criterion;
            best_terms = n;
            chosen = p;
        }
        // The criterion has stopped improving for two terms in a row.
        if (!given && best_terms > 0 && n >= best_terms + 2)
            break;
    }
    if (chosen.empty())
        return Error{"no fit with time constants that can be told apart"};
    out.foster = to_foster(chosen);
    out.rms = out.trials[best_terms - 1].rms;
    for (size_t k = 0; k < curve.t.size(); ++k)
        if (curve.t[k] > 0)
            out.max_error = std::max(out.max_error, std::abs(step_response(out.foster, curve.t[k]) - curve.zth[k]));
    return out;
}

} // namespace ams::thermal
