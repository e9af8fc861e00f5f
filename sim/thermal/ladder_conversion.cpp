#include "thermal/ladder_conversion.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "thermal/big_float.h"

namespace ams::thermal {

namespace {

using Poly = std::vector<BigFloat>; // coefficient k of s^k at [k]

constexpr mpfr_prec_t kFirstPrecision = 128;
constexpr mpfr_prec_t kMostPrecision = 1 << 17;

bool positive_finite(double v) { return std::isfinite(v) && v > 0.0; }

// Runs `convert` at doubling precisions until two agree on every binary64
// result (to a few units in the last place: the last rounding may differ).
template <class Network>
Expected<Network> until_stable(const std::function<Expected<Network>(mpfr_prec_t)> &convert,
                               const std::function<std::vector<double>(const Network &)> &numbers)
{
    Expected<Network> last = convert(kFirstPrecision);
    for (mpfr_prec_t prec = 2 * kFirstPrecision; prec <= kMostPrecision; prec *= 2) {
        Expected<Network> next = convert(prec);
        if (next && last) {
            const std::vector<double> a = numbers(*last), b = numbers(*next);
            bool same = a.size() == b.size();
            for (size_t i = 0; same && i < a.size(); ++i)
                same = std::abs(a[i] - b[i]) <= 4e-16 * std::abs(b[i]);
            if (same)
                return next;
        }
        last = std::move(next);
    }
    return Error{"the conversion did not settle at " + std::to_string(kMostPrecision) +
                 " bits: the network's values are too far apart"};
}

// Terms of equal tau merged, ordered by tau.
Foster merged(Foster f)
{
    std::sort(f.begin(), f.end(), [](const FosterTerm &a, const FosterTerm &b) { return a.tau < b.tau; });
    Foster out;
    for (const FosterTerm &t : f) {
        if (!out.empty() && out.back().tau == t.tau)
            out.back().r += t.r;
        else
            out.push_back(t);
    }
    return out;
}

// a -= factor * b * s^shift, over b's coefficients
void subtract_scaled(Poly &a, const BigFloat &factor, const Poly &b, size_t shift, mpfr_prec_t prec)
{
    BigFloat prod(prec);
    for (size_t k = 0; k < b.size() && k + shift < a.size(); ++k) {
        mpfr_mul(prod.get(), factor.get(), b[k].get(), MPFR_RNDN);
        mpfr_sub(a[k + shift].get(), a[k + shift].get(), prod.get(), MPFR_RNDN);
    }
}

// Z(s) = sum r_i/(s + p_i), r_i = R_i/tau_i, p_i = 1/tau_i, as P/Q. Y = Q/P
// is expanded as s C1 + 1/(R1 + 1/(s C2 + ...)): each step divides out the
// leading coefficient, which cancels exactly by construction.
Expected<Cauer> foster_to_cauer_at(const Foster &f, mpfr_prec_t prec)
{
    const size_t n = f.size();
    Poly q(n + 1, BigFloat(prec)), p(n, BigFloat(prec));
    mpfr_set_ui(q[0].get(), 1, MPFR_RNDN);
    BigFloat pole(prec), r(prec), tmp(prec), one(prec, 1.0);
    for (size_t i = 0; i < n; ++i) {
        mpfr_set_d(tmp.get(), f[i].tau, MPFR_RNDN);
        mpfr_div(pole.get(), one.get(), tmp.get(), MPFR_RNDN);
        // q *= (s + pole)
        for (size_t k = i + 1; k-- > 0;) {
            mpfr_mul(tmp.get(), q[k].get(), pole.get(), MPFR_RNDN);
            mpfr_add(q[k + 1].get(), q[k + 1].get(), q[k].get(), MPFR_RNDN);
            mpfr_set(q[k].get(), tmp.get(), MPFR_RNDN);
        }
    }
    for (size_t i = 0; i < n; ++i) {
        // r_i times the product over the other poles
        Poly term(n, BigFloat(prec));
        mpfr_set_d(r.get(), f[i].r, MPFR_RNDN);
        mpfr_set_d(tmp.get(), f[i].tau, MPFR_RNDN);
        mpfr_div(r.get(), r.get(), tmp.get(), MPFR_RNDN);
        mpfr_set(term[0].get(), r.get(), MPFR_RNDN);
        size_t deg = 0;
        for (size_t j = 0; j < n; ++j) {
            if (j == i)
                continue;
            mpfr_set_d(tmp.get(), f[j].tau, MPFR_RNDN);
            mpfr_div(pole.get(), one.get(), tmp.get(), MPFR_RNDN);
            for (size_t k = deg + 1; k-- > 0;) {
                mpfr_mul(tmp.get(), term[k].get(), pole.get(), MPFR_RNDN);
                mpfr_add(term[k + 1].get(), term[k + 1].get(), term[k].get(), MPFR_RNDN);
                mpfr_set(term[k].get(), tmp.get(), MPFR_RNDN);
            }
            ++deg;
        }
        for (size_t k = 0; k < n; ++k)
            mpfr_add(p[k].get(), p[k].get(), term[k].get(), MPFR_RNDN);
    }
    Cauer out;
    Poly &num = q, &den = p; // Y = num/den, deg num = m, deg den = m - 1
    BigFloat c(prec);
    for (size_t m = n; m >= 1; --m) {
        mpfr_div(c.get(), num[m].get(), den[m - 1].get(), MPFR_RNDN);
        subtract_scaled(num, c, den, 1, prec);
        mpfr_set_zero(num[m].get(), 1);
        // Z' = den/num, both of degree m - 1
        mpfr_div(r.get(), den[m - 1].get(), num[m - 1].get(), MPFR_RNDN);
        subtract_scaled(den, r, num, 0, prec);
        mpfr_set_zero(den[m - 1].get(), 1);
        CauerStage stage{r.to_double(), c.to_double()};
        if (!positive_finite(stage.r) || !positive_finite(stage.c))
            return Error{"the Cauer ladder of these terms has a stage that is not positive"};
        out.push_back(stage);
    }
    return out;
}

// Pencil G - x C of the ladder's node equations: G tridiagonal (diagonal g,
// off-diagonal e), C diagonal. Its eigenvalues are the 1/tau.
struct Pencil {
    std::vector<BigFloat> g, e, c;
};

Pencil pencil(const Cauer &ladder, mpfr_prec_t prec)
{
    const size_t n = ladder.size();
    Pencil k;
    BigFloat one(prec, 1.0), y(prec);
    for (size_t i = 0; i < n; ++i) {
        k.g.emplace_back(prec);
        k.c.emplace_back(prec, ladder[i].c);
    }
    for (size_t i = 0; i < n; ++i) {
        mpfr_set_d(y.get(), ladder[i].r, MPFR_RNDN);
        mpfr_div(y.get(), one.get(), y.get(), MPFR_RNDN);
        mpfr_add(k.g[i].get(), k.g[i].get(), y.get(), MPFR_RNDN);
        if (i + 1 < n) {
            mpfr_add(k.g[i + 1].get(), k.g[i + 1].get(), y.get(), MPFR_RNDN);
            k.e.emplace_back(prec);
            mpfr_neg(k.e.back().get(), y.get(), MPFR_RNDN);
        }
    }
    return k;
}

// How many eigenvalues lie below x: the negative pivots of G - x C
// (Sylvester's law of inertia, C being positive definite).
size_t count_below(const Pencil &k, const BigFloat &x, mpfr_prec_t prec)
{
    BigFloat d(prec), t(prec);
    size_t negative = 0;
    for (size_t i = 0; i < k.g.size(); ++i) {
        mpfr_mul(t.get(), x.get(), k.c[i].get(), MPFR_RNDN);
        mpfr_sub(t.get(), k.g[i].get(), t.get(), MPFR_RNDN); // diagonal of G - xC
        if (i > 0) {
            BigFloat e2(prec);
            mpfr_sqr(e2.get(), k.e[i - 1].get(), MPFR_RNDN);
            mpfr_div(e2.get(), e2.get(), d.get(), MPFR_RNDN);
            mpfr_sub(t.get(), t.get(), e2.get(), MPFR_RNDN);
        }
        if (mpfr_zero_p(t.get())) // x is an eigenvalue of the leading block: step past it
            mpfr_set_si_2exp(t.get(), -1, -static_cast<long>(prec) * 2, MPFR_RNDN);
        if (mpfr_sgn(t.get()) < 0)
            ++negative;
        mpfr_set(d.get(), t.get(), MPFR_RNDN);
    }
    return negative;
}

// The eigenvalue with `index` smaller ones in (lo, hi), bisected to the
// working precision; geometric midpoints while the range spans decades.
BigFloat eigenvalue(const Pencil &k, size_t index, const BigFloat &lo0, const BigFloat &hi0, mpfr_prec_t prec)
{
    BigFloat lo = lo0, hi = hi0, mid(prec), ratio(prec);
    for (int iter = 0; iter < 8 * static_cast<int>(prec); ++iter) {
        mpfr_div(ratio.get(), hi.get(), lo.get(), MPFR_RNDN);
        if (mpfr_cmp_ui(ratio.get(), 2) > 0) {
            mpfr_mul(mid.get(), lo.get(), hi.get(), MPFR_RNDN);
            mpfr_sqrt(mid.get(), mid.get(), MPFR_RNDN);
        } else {
            mpfr_add(mid.get(), lo.get(), hi.get(), MPFR_RNDN);
            mpfr_div_2ui(mid.get(), mid.get(), 1, MPFR_RNDN);
            if (mpfr_equal_p(mid.get(), lo.get()) || mpfr_equal_p(mid.get(), hi.get()))
                break;
        }
        if (count_below(k, mid, prec) > index)
            hi = mid;
        else
            lo = mid;
    }
    return hi;
}

// Eigenvalues lambda_i of G v = lambda C v are the 1/tau_i; with v scaled to
// v_1 = 1, Z(s) = sum 1/(v'Cv (s + lambda_i)), so R_i = 1/(v'Cv lambda_i).
Expected<Foster> cauer_to_foster_at(const Cauer &ladder, mpfr_prec_t prec)
{
    const size_t n = ladder.size();
    const Pencil k = pencil(ladder, prec);
    // Bounds: tau_max is at most the Elmore sum, below sum R * sum C;
    // lambda_max at most the largest Gershgorin row of C^-1 G.
    double sum_r = 0, sum_c = 0, row_max = 0;
    for (size_t i = 0; i < n; ++i) {
        sum_r += ladder[i].r;
        sum_c += ladder[i].c;
        double row = 1 / ladder[i].r + (i > 0 ? 1 / ladder[i - 1].r : 0.0);
        row_max = std::max(row_max, 2 * row / ladder[i].c);
    }
    BigFloat lo(prec, 0.25 / (sum_r * sum_c)), hi(prec, 4 * row_max);
    if (!std::isfinite(lo.to_double()) || !std::isfinite(hi.to_double()) || lo.to_double() <= 0)
        return Error{"the ladder's values are out of range"};
    Foster out;
    BigFloat prev(prec), cur(prec), next(prec), t(prec), norm(prec), one(prec, 1.0);
    for (size_t i = 0; i < n; ++i) {
        const BigFloat lambda = eigenvalue(k, i, lo, hi, prec);
        // (G - lambda C) v = 0 row by row, from v_1 = 1
        mpfr_set_ui(prev.get(), 0, MPFR_RNDN);
        mpfr_set_ui(cur.get(), 1, MPFR_RNDN);
        mpfr_set(norm.get(), k.c[0].get(), MPFR_RNDN);
        for (size_t j = 0; j + 1 < n; ++j) {
            mpfr_mul(t.get(), lambda.get(), k.c[j].get(), MPFR_RNDN);
            mpfr_sub(t.get(), k.g[j].get(), t.get(), MPFR_RNDN);
            mpfr_mul(next.get(), t.get(), cur.get(), MPFR_RNDN);
            if (j > 0) {
                mpfr_mul(t.get(), k.e[j - 1].get(), prev.get(), MPFR_RNDN);
                mpfr_add(next.get(), next.get(), t.get(), MPFR_RNDN);
            }
            mpfr_div(next.get(), next.get(), k.e[j].get(), MPFR_RNDN);
            mpfr_neg(next.get(), next.get(), MPFR_RNDN);
            prev = cur;
            cur = next;
            mpfr_sqr(t.get(), cur.get(), MPFR_RNDN);
            mpfr_mul(t.get(), t.get(), k.c[j + 1].get(), MPFR_RNDN);
            mpfr_add(norm.get(), norm.get(), t.get(), MPFR_RNDN);
        }
        mpfr_mul(t.get(), norm.get(), lambda.get(), MPFR_RNDN);
        mpfr_div(t.get(), one.get(), t.get(), MPFR_RNDN);
        BigFloat tau(prec);
        mpfr_div(tau.get(), one.get(), lambda.get(), MPFR_RNDN);
        out.push_back({t.to_double(), tau.to_double()});
        lo = lambda;
    }
    std::reverse(out.begin(), out.end()); // largest lambda, shortest tau, first
    return out;
}

// Every value of a network, in order, for comparing two conversions.
template <class Network>
std::vector<double> numbers(const Network &net)
{
    std::vector<double> v;
    for (const auto &item : net) {
        const auto [first, second] = item;
        v.push_back(first);
        v.push_back(second);
    }
    return v;
}

} // namespace

Expected<Cauer> foster_to_cauer(const Foster &foster)
{
    if (foster.empty())
        return Error{"no Foster terms"};
    for (size_t i = 0; i < foster.size(); ++i)
        if (!positive_finite(foster[i].r) || !positive_finite(foster[i].tau))
            return Error{"Foster term " + std::to_string(i + 1) + ": R and tau must be positive and finite"};
    const Foster f = merged(foster);
    return until_stable<Cauer>([&](mpfr_prec_t prec) { return foster_to_cauer_at(f, prec); }, numbers<Cauer>);
}

Expected<Foster> cauer_to_foster(const Cauer &cauer)
{
    if (cauer.empty())
        return Error{"no Cauer stages"};
    for (size_t i = 0; i < cauer.size(); ++i)
        if (!positive_finite(cauer[i].r) || !positive_finite(cauer[i].c))
            return Error{"Cauer stage " + std::to_string(i + 1) + ": R and C must be positive and finite"};
    return until_stable<Foster>([&](mpfr_prec_t prec) { return cauer_to_foster_at(cauer, prec); }, numbers<Foster>);
}

} // namespace ams::thermal
