#include "integration/integrator.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "common/double_lanes.h"
#include "integration/element_bounds.h"

#if defined(__has_include)
#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#define AMS_HAS_VALGRIND_H 1
#endif
#endif

namespace ams {

using namespace lanes;

namespace {

// The leading coefficient of each formula's error term, by order.
constexpr double kTrapezoidalError[2] = {0.5, 1.0 / 12.0};
constexpr double kGearError[2] = {0.5, 2.0 / 9.0};

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

std::atomic<int> lanes_wanted{8};
std::atomic<bool> bounds_during_solves{true};

// Valgrind (3.19) does not take every instruction of the wider vectors
// although it reports the processor's: under it the bounds take two lanes.
bool under_valgrind()
{
#ifdef AMS_HAS_VALGRIND_H
    return RUNNING_ON_VALGRIND != 0;
#else
    return false;
#endif
}

double across(const std::vector<double> &x, int a, int b)
{
    return (a == kGround ? 0.0 : x[static_cast<size_t>(a)]) - (b == kGround ? 0.0 : x[static_cast<size_t>(b)]);
}

} // namespace

void Integrator::set_bound_lanes(int lanes) { lanes_wanted = lanes; }

void Integrator::set_bounds_during_solves(bool on) { bounds_during_solves = on; }

Integrator::Integrator(const Circuit &c, const Options &options)
    : c_(c), method_(options.method),
      max_order_(options.method == Options::Method::Euler ? 1 : std::min(2, std::max(1, options.maxord))),
      reltol_(options.reltol), abstol_(options.abstol), chgtol_(options.chgtol), trtol_(options.trtol),
      count_(c.capacitors.size() + c.inductors.size() + c.model_charges.size()),
      reactive_(c.capacitors.size() + c.inductors.size()), q_(kKept * count_, 0.0), dq_(2 * count_, 0.0)
{
    lanes_ = std::min(lanes_wanted.load(), 2);
#if defined(__x86_64__)
    if (!under_valgrind()) {
        if (lanes_wanted >= 4 && __builtin_cpu_supports("avx2"))
            lanes_ = 4;
        if (lanes_wanted >= 8 && __builtin_cpu_supports("avx512f"))
            lanes_ = 8;
    }
#endif
    watch_solves_ = bounds_during_solves && reactive_ >= static_cast<size_t>(lanes_);
    std::fill(std::begin(delta_), std::end(delta_), 0.0);
    storage_.reserve(count_);
    for (const Capacitor &cap : c.capacitors)
        storage_.push_back({cap.a, cap.b, cap.capacitance});
    // x - 0 is x, so the flux comes out as L i exactly.
    for (const Inductor &l : c.inductors)
        storage_.push_back({l.branch, kGround, l.inductance});
}

// A model's charge is what its last evaluation handed the host.
inline double Integrator::stored(const std::vector<double> &x, size_t e) const
{
    if (e >= reactive_) {
        const ModelCharge &m = c_.model_charges[e - reactive_];
        return c_.instances[static_cast<size_t>(m.instance)]->pin_charge[static_cast<size_t>(m.pin)];
    }
    const Storage &s = storage_[e];
    return s.scale * across(x, s.plus, s.minus);
}

void Integrator::start(const std::vector<double> &x, bool uic, double step)
{
    const size_t caps = c_.capacitors.size(), reactive = caps + c_.inductors.size();
    for (size_t e = 0; e < count_; ++e) {
        double value = stored(x, e);
        if (uic && e < reactive)
            value = e < caps ? c_.capacitors[e].capacitance * c_.capacitors[e].ic
                             : c_.inductors[e - caps].inductance * c_.inductors[e - caps].ic;
        for (int age = 0; age < kKept; ++age)
            q(age, e) = value;
        // A capacitor's current and an inductor's voltage at the start: zero
        // at an operating point; with uic only the first formula, backward
        // Euler, could use them, and it does not.
        dq(0, e) = dq(1, e) = 0.0;
        if (!uic && e >= caps && e < reactive) {
            const Inductor &l = c_.inductors[e - caps];
            dq(0, e) = dq(1, e) = across(x, l.a, l.b);
        }
    }
    std::fill(std::begin(delta_), std::end(delta_), step);
}

void Integrator::prepare(double h, int order, Companion &out)
{
    bound_order_ = 0;
    order_ = std::min(order, max_order_);
    delta_[0] = h;
    // d/dt q(new) = ag0 q(new) + ag1 q(last) + ag2 q(before) [- dq(last)]
    double ag1 = 0.0, ag2 = 0.0;
    Companion::Form form = Companion::Form::Last;
    if (order_ == 1) {
        ag0_ = 1.0 / h;
        ag1 = -ag0_;
    } else if (method_ == Options::Method::Gear) {
        const double h0 = h, h1 = delta_[1];
        ag0_ = (2.0 * h0 + h1) / (h0 * (h0 + h1));
        ag1 = -(h0 + h1) / (h0 * h1);
        ag2 = h0 / (h1 * (h0 + h1));
        // A weight that rounds to zero adds nothing.
        if (ag2 != 0.0)
            form = Companion::Form::LastTwo;
    } else {
        ag0_ = 2.0 / h;
        ag1 = -ag0_;
        form = Companion::Form::LastAndDerivative;
    }
    out.ag0 = ag0_;
    out.ag1 = ag1;
    out.ag2 = ag2;
    out.form = form;
    out.q1 = q_.data() + q_row(1);
    out.q2 = q_.data() + q_row(2);
    out.dq1 = dq_.data() + dq_row(1);
    out.first_inductor = c_.capacitors.size();
    out.first_charge = reactive_;
    companion_ = out;
    if (watch_solves_)
        early_.arm();
}

// What the bound of every element at `order` shares: the error term's
// coefficient and the spans of the divided differences, span[j][i]
// covering the steps i to i + order - j.
const Integrator::BoundTerms &Integrator::bound_terms(int order) const
{
    BoundTerms &t = bound_terms_;
    const int o = std::min(order, max_order_);
    // The spans' reciprocals hold while the steps they cover do, as they do
    // over a run of equal steps.
    bool same = t.order == o && t.h != 0.0;
    for (int i = 0; same && i <= o; ++i)
        same = same_bits(t.delta[i], delta_[i]);
    if (!same) {
        t.order = o;
        t.h = delta_[0];
        t.inverse_h = 1.0 / t.h;
        t.factor = (method_ == Options::Method::Gear ? kGearError : kTrapezoidalError)[t.order - 1];
        t.reltol = reltol_;
        t.abstol = abstol_;
        t.chgtol = chgtol_;
        double spans[kKept - 1][kKept - 1] = {};
        for (int i = 0; i <= t.order; ++i)
            spans[t.order][i] = delta_[i];
        for (int j = t.order - 1; j >= 0; --j)
            for (int i = 0; i <= j; ++i)
                spans[j][i] = spans[j + 1][i + 1] + delta_[i];
        for (int j = 0; j <= t.order; ++j)
            for (int i = 0; i <= j; ++i)
                t.inverse_spans[j][i] = 1.0 / spans[j][i];
        for (int i = 0; i < kKept - 1; ++i)
            t.delta[i] = delta_[i];
    }
    for (int age = 0; age < kKept; ++age)
        t.q[age] = q_.data() + q_row(age);
    for (int age = 0; age < 2; ++age)
        t.dq[age] = dq_.data() + dq_row(age);
    return t;
}

// At order 2 each element's bound is a square root: the root of the least
// is the least root, so the root is taken once, and trtol, a positive
// factor, scales the least as it would every bound.
double Integrator::step_from(int order, double least) const
{
    return std::min(2.0 * delta_[0], order == 2 ? std::sqrt(least) : least);
}

// The elements from e on one by one, the least of the others so far
// `step`.
template <int Order, bool Store, Companion::Form F>
[[gnu::always_inline]] inline double Integrator::least_bound_rest(const BoundTerms &t, const std::vector<double> *x,
                                                                  size_t e, double step)
{
    double *const q0 = q_.data() + q_row(0), *const dq0 = dq_.data() + dq_row(0);
    const Companion companion = companion_;
    const double ag0 = ag0_;
    const size_t reactive = reactive_;
    const Storage *const storage = storage_.data();
    for (; e < reactive; ++e) {
        if constexpr (Store) {
            const Storage &s = storage[e];
            const double *const xs = x->data();
            const double a = s.plus == kGround ? 0.0 : xs[s.plus], b = s.minus == kGround ? 0.0 : xs[s.minus];
            store_charge<F>(q0, dq0, companion, ag0, e, s.scale * (a - b));
        }
        step = std::min(step, element_bound<Order>(t, e));
    }
    for (const size_t count = count_; e < count; ++e) {
        if constexpr (Store)
            store_charge<F>(q0, dq0, companion, ag0, e, stored(*x, e));
        step = std::min(step, element_bound<Order>(t, e));
    }
    return trtol_ * step;
}

// The least of the elements' bounds; with Store, each element's charge and
// its derivative at x are stored before its bound, in the same pass over
// memory. The capacitors and inductors come first, the model charges
// (whose charge their model gave) after them.
template <int Order, bool Store, Companion::Form F, class Lanes>
[[gnu::always_inline]] inline double Integrator::least_bound_lanes(const BoundTerms &terms,
                                                                   const std::vector<double> *x)
{
    constexpr size_t kWidth = sizeof(Lanes) / sizeof(double);
    // Everything the loop reads in locals, so that its stores cannot be
    // taken to change them.
    const BoundTerms t = terms;
    double *const q0 = q_.data() + q_row(0), *const dq0 = dq_.data() + dq_row(0);
    const Companion companion = companion_;
    const double *const xs = x ? x->data() : nullptr;
    const double ag0 = ag0_;
    const size_t reactive = reactive_;
    double step = std::numeric_limits<double>::infinity();
    const Storage *const storage = storage_.data();
    // A lane's width of elements at a time, then the rest one by one.
    size_t e = 0;
    if constexpr (kWidth > 1) {
        Lanes least = splat<Lanes>(step);
        for (; e + kWidth <= reactive; e += kWidth) {
            if constexpr (Store)
                for (size_t i = 0; i < kWidth; ++i) {
                    const Storage &s = storage[e + i];
                    const double a = s.plus == kGround ? 0.0 : xs[s.plus], b = s.minus == kGround ? 0.0 : xs[s.minus];
                    store_charge<F>(q0, dq0, companion, ag0, e + i, s.scale * (a - b));
                }
            least = smaller(least, element_bounds_of<Order, Lanes>(t, e));
        }
        step = least[0];
        for (size_t i = 1; i < kWidth; ++i)
            step = std::min(step, least[i]);
    }
    return least_bound_rest<Order, Store, F>(t, x, e, step);
}

#if defined(__x86_64__)
template <int Order, bool Store, Companion::Form F>
[[gnu::target("avx2")]] double Integrator::least_bound_wide(const BoundTerms &t, const std::vector<double> *x)
{
    return least_bound_lanes<Order, Store, F, Lanes4>(t, x);
}
template <int Order, bool Store, Companion::Form F>
[[gnu::target("avx512f")]] double Integrator::least_bound_widest(const BoundTerms &t, const std::vector<double> *x)
{
    return least_bound_lanes<Order, Store, F, Lanes8>(t, x);
}
#else
template <int Order, bool Store, Companion::Form F>
double Integrator::least_bound_wide(const BoundTerms &t, const std::vector<double> *x)
{
    return least_bound_lanes<Order, Store, F, Lanes2>(t, x);
}
template <int Order, bool Store, Companion::Form F>
double Integrator::least_bound_widest(const BoundTerms &t, const std::vector<double> *x)
{
    return least_bound_lanes<Order, Store, F, Lanes2>(t, x);
}
#endif

template <int Order, bool Store, Companion::Form F>
double Integrator::least_bound_at(const BoundTerms &t, const std::vector<double> *x)
{
    if (lanes_ == 8)
        return least_bound_widest<Order, Store, F>(t, x);
    if (lanes_ == 4)
        return least_bound_wide<Order, Store, F>(t, x);
    if (lanes_ == 2)
        return least_bound_lanes<Order, Store, F, Lanes2>(t, x);
    return least_bound_lanes<Order, Store, F, double>(t, x);
}

// Without x nothing is stored, so the companion's form does not matter.
double Integrator::least_bound(const BoundTerms &t, const std::vector<double> *x)
{
    if (!x)
        return with_order_and_form(t.order, Companion::Form::Last, [&](auto order, auto form) {
            return least_bound_at<decltype(order)::value, false, decltype(form)::value>(t, x);
        });
    return with_order_and_form(t.order, companion_.form, [&](auto order, auto form) {
        return least_bound_at<decltype(order)::value, true, decltype(form)::value>(t, x);
    });
}

// The bound at the prepared order comes in the same pass, which is where
// the transient asks for it next.
void Integrator::evaluate(const std::vector<double> &x)
{
    const BoundTerms &t = bound_terms(order_);
    if (early_.complete()) {
        size_t done = 0;
        double least = 0.0;
        early_.take(done, least);
        bound_ = least_bound_after(t, x, done, least);
    } else {
        bound_ = least_bound(t, &x);
    }
    bound_order_ = t.order;
}

// The elements the solve left, after the least of those it took.
double Integrator::least_bound_after(const BoundTerms &t, const std::vector<double> &x, size_t done, double least)
{
    return with_order_and_form(t.order, companion_.form, [&](auto order, auto form) {
        return least_bound_rest<decltype(order)::value, true, decltype(form)::value>(t, &x, done, least);
    });
}

double Integrator::allowed_step(int order)
{
    const int o = std::min(order, max_order_);
    if (o != bound_order_) {
        bound_ = least_bound(bound_terms(o), nullptr);
        bound_order_ = o;
    }
    return step_from(o, bound_);
}

// The tried point becomes age 1 and the oldest row is free for the next
// one; age 0 is written by evaluate() before anything reads it.
void Integrator::accept()
{
    if (watch_solves_)
        early_.disarm();
    bound_order_ = 0;
    newest_ = (newest_ + kKept - 1) % kKept;
    dq_newest_ ^= 1;
    for (int i = kKept - 2; i > 0; --i)
        delta_[i] = delta_[i - 1];
}

} // namespace ams
