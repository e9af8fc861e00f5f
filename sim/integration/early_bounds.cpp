// The capacitors' and inductors' truncation bounds taken inside the solve:
// its sweeps wait on a chain of divisions from one unknown to the next, and
// a group of elements whose unknowns are final already is computed in that
// wait (a pass over the same memory afterwards cost a fifth of a large
// transient's steps).
#include <algorithm>
#include <cstring>
#include <limits>
#include <numeric>
#include <utility>

#include "common/prefetch.h"
#include "integration/element_bounds.h"

namespace ams {

using namespace lanes;

namespace {

constexpr size_t kAhead = 3; // groups

// x at the pivots, 0 at ground, made as a vector in registers: a vector
// read back from lanes stored one at a time would wait for the stores.
template <class V, size_t... I>
[[gnu::always_inline]] inline V across_lanes(const double *x, const int *pivot, std::index_sequence<I...>)
{
    return V{(pivot[I] == kGround ? 0.0 : x[pivot[I]])...};
}

} // namespace

template <int Order, Companion::Form F>
Integrator::EarlyBounds::Groups Integrator::EarlyBounds::groups_for(int lanes) const
{
    if (lanes == 8)
        return &EarlyBounds::groups_widest<Order, F>;
    if (lanes == 4)
        return &EarlyBounds::groups_wide<Order, F>;
    if (lanes == 2)
        return &EarlyBounds::groups_of<Order, F, Lanes2>;
    return &EarlyBounds::groups_of<Order, F, double>;
}

void Integrator::EarlyBounds::arm()
{
    const Integrator &o = owner_;
    complete_ = watching_ = false;
    width_ = static_cast<size_t>(o.lanes_);
    count_ = o.reactive_ / width_;
    armed_ = count_ > 0;
    if (!armed_)
        return;
    terms_ = o.bound_terms(o.order_);
    groups_ = with_order_and_form(terms_.order, o.companion_.form, [&](auto order, auto form) {
        return groups_for<decltype(order)::value, decltype(form)::value>(o.lanes_);
    });
}

void Integrator::EarlyBounds::take(size_t &done, double &least)
{
    complete_ = false;
    done = count_ * width_;
    least = least_[0];
    for (size_t i = 1; i < width_; ++i)
        least = std::min(least, least_[i]);
}

// Each element's unknowns by pivot, and the groups by the lowest pivot of
// their unknowns, which is when the last of them is final.
void Integrator::EarlyBounds::plan(const int *pivot_unknown, int n)
{
    const Integrator &o = owner_;
    planned_ = false;
    std::vector<int> pivot_of(static_cast<size_t>(n), -1);
    for (int k = 0; k < n; ++k)
        if (pivot_unknown[k] >= 0 && pivot_unknown[k] < n)
            pivot_of[static_cast<size_t>(pivot_unknown[k])] = k;
    auto pivot = [&](int unknown, bool &known) {
        if (unknown == kGround)
            return kGround;
        const int p = unknown >= 0 && unknown < n ? pivot_of[static_cast<size_t>(unknown)] : -1;
        known = known && p >= 0;
        return p;
    };
    bool known = true;
    const size_t elements = count_ * width_;
    plus_.resize(elements);
    minus_.resize(elements);
    scale_.resize(elements);
    group_ready_.assign(count_, n);
    for (size_t e = 0; e < elements; ++e) {
        const Storage &s = o.storage_[e];
        plus_[e] = pivot(s.plus, known);
        minus_[e] = pivot(s.minus, known);
        scale_[e] = s.scale;
        int &ready = group_ready_[e / width_];
        for (int k : {plus_[e], minus_[e]})
            if (k != kGround)
                ready = std::min(ready, k);
    }
    if (!known)
        return;
    group_order_.resize(count_);
    std::iota(group_order_.begin(), group_order_.end(), 0);
    std::stable_sort(group_order_.begin(), group_order_.end(),
                     [&](int a, int b) { return group_ready_[static_cast<size_t>(a)] > group_ready_[static_cast<size_t>(b)]; });
    std::vector<int> ready(count_);
    for (size_t i = 0; i < count_; ++i)
        ready[i] = group_ready_[static_cast<size_t>(group_order_[i])];
    group_ready_.swap(ready);
    planned_ = true;
}

int Integrator::EarlyBounds::begin(unsigned order, const int *pivot_unknown, int n)
{
    complete_ = watching_ = false;
    if (!armed_)
        return -1;
    if (!planned_ || planned_for_ != order) {
        planned_for_ = order;
        plan(pivot_unknown, n);
    }
    if (!planned_)
        return -1;
    watching_ = true;
    all_positive_ = true;
    next_ = 0;
    std::fill(std::begin(least_), std::end(least_), std::numeric_limits<double>::infinity());
    return group_ready_[0];
}

int Integrator::EarlyBounds::reached(int k, const double *x) { return (this->*groups_)(k, x); }

void Integrator::EarlyBounds::end(bool watched, bool finite)
{
    complete_ = watching_ && watched && finite && next_ == count_ && all_positive_;
    watching_ = false;
}

// The groups whose unknowns are final from pivot k on: each element's
// charge and derivative stored, as the pass would store them, and its
// bound folded into the lanes' least.
template <int Order, Companion::Form F, class Lanes>
[[gnu::always_inline]] inline int Integrator::EarlyBounds::groups_of(int k, const double *x)
{
    constexpr size_t kWidth = sizeof(Lanes) / sizeof(double);
    Integrator &o = owner_;
    const BoundTerms &t = terms_;
    double *const q0 = o.q_.data() + o.q_row(0), *const dq0 = o.dq_.data() + o.dq_row(0);
    const Companion &companion = o.companion_;
    const double ag0 = o.ag0_;
    const int *const plus = plus_.data(), *const minus = minus_.data();
    const double *const scale = scale_.data();
    const int *const order = group_order_.data();
    const int *const ready = group_ready_.data();
    const size_t count = count_;
    size_t next = next_;
    Lanes least;
    std::memcpy(&least, least_, sizeof least);
    // Any lane not above zero (or NaN) makes the order matter.
    bool positive = true;
    [[maybe_unused]] MaskOf<Lanes> above_zero = least == least;
    for (; next < count && ready[next] >= k; ++next) {
        const size_t e = static_cast<size_t>(order[next]) * kWidth;
        // A group's rows lie anywhere against the one before it: asked for
        // a few groups ahead, they are in the cache when its turn comes.
        if (kWidth >= 4 && next + kAhead < count) {
            const size_t f = static_cast<size_t>(order[next + kAhead]) * kWidth;
            for (int age = 1; age <= Order + 1; ++age)
                prefetch_line(t.q[age] + f);
            prefetch_line(t.dq[1] + f);
            prefetch_line(q0 + f);
            prefetch_line(dq0 + f);
            prefetch_line(plus + f);
            prefetch_line(minus + f);
            prefetch_line(scale + f);
        }
        if constexpr (kWidth == 1) {
            const double a = plus[e] == kGround ? 0.0 : x[plus[e]], b = minus[e] == kGround ? 0.0 : x[minus[e]];
            store_charge<F>(q0, dq0, companion, ag0, e, scale[e] * (a - b));
            const double bound = element_bound<Order>(t, e);
            positive = positive && bound > 0.0;
            least = std::min(least, bound);
        } else {
            // The charges as a vector, stored whole: the bounds read them
            // back at once, which a lane's store at a time would hold up.
            const Lanes a = across_lanes<Lanes>(x, plus + e, std::make_index_sequence<kWidth>{}),
                        b = across_lanes<Lanes>(x, minus + e, std::make_index_sequence<kWidth>{});
            const Lanes q = load<Lanes>(scale + e) * (a - b);
            const Lanes dq = splat<Lanes>(ag0) * q + history_lanes<F, Lanes>(companion, e);
            std::memcpy(q0 + e, &q, sizeof q);
            std::memcpy(dq0 + e, &dq, sizeof dq);
            const Lanes bound = element_bounds_of<Order, Lanes>(t, e);
            above_zero &= bound > splat<Lanes>(0.0);
            least = smaller(least, bound);
        }
    }
    if constexpr (kWidth > 1)
        positive = all_true<Lanes>(above_zero);
    next_ = next;
    std::memcpy(least_, &least, sizeof least);
    all_positive_ = all_positive_ && positive;
    return next < count ? ready[next] : -1;
}

#if defined(__x86_64__)
template <int Order, Companion::Form F>
[[gnu::target("avx2")]] int Integrator::EarlyBounds::groups_wide(int k, const double *x)
{
    return groups_of<Order, F, Lanes4>(k, x);
}
template <int Order, Companion::Form F>
[[gnu::target("avx512f")]] int Integrator::EarlyBounds::groups_widest(int k, const double *x)
{
    return groups_of<Order, F, Lanes8>(k, x);
}
#else
template <int Order, Companion::Form F>
int Integrator::EarlyBounds::groups_wide(int k, const double *x)
{
    return groups_of<Order, F, Lanes2>(k, x);
}
template <int Order, Companion::Form F>
int Integrator::EarlyBounds::groups_widest(int k, const double *x)
{
    return groups_of<Order, F, Lanes2>(k, x);
}
#endif

} // namespace ams
