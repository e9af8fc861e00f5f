#include "analyses/integrator.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/parallel_for.h"

namespace ams {

namespace {

// Elements are worked through in chunks of at least this many on several
// threads: below it a thread costs more than the chunk.
constexpr size_t kElementsPerChunk = 16384;

// The leading coefficient of each formula's error term, by order.
constexpr double kTrapezoidalError[2] = {0.5, 1.0 / 12.0};
constexpr double kGearError[2] = {0.5, 2.0 / 9.0};

double across(const std::vector<double> &x, int a, int b)
{
    return (a == kGround ? 0.0 : x[static_cast<size_t>(a)]) - (b == kGround ? 0.0 : x[static_cast<size_t>(b)]);
}

} // namespace

Integrator::Integrator(const Circuit &c, const Options &options)
    : c_(c), method_(options.method),
      max_order_(options.method == Options::Method::Euler ? 1 : std::min(2, std::max(1, options.maxord))),
      reltol_(options.reltol), abstol_(options.abstol), chgtol_(options.chgtol), trtol_(options.trtol),
      count_(c.capacitors.size() + c.inductors.size()), q_(kKept * count_, 0.0), dq_(2 * count_, 0.0),
      history_(count_, 0.0)
{
    std::fill(std::begin(delta_), std::end(delta_), 0.0);
    storage_.reserve(count_);
    for (const Capacitor &cap : c.capacitors)
        storage_.push_back({cap.a, cap.b, cap.capacitance});
    // x - 0 is x, so the flux comes out as L i exactly.
    for (const Inductor &l : c.inductors)
        storage_.push_back({l.branch, kGround, l.inductance});
}

double Integrator::stored(const std::vector<double> &x, size_t e) const
{
    const Storage &s = storage_[e];
    return s.scale * across(x, s.plus, s.minus);
}

void Integrator::start(const std::vector<double> &x, bool uic, double step)
{
    const size_t caps = c_.capacitors.size();
    for (size_t e = 0; e < count_; ++e) {
        double value = stored(x, e);
        if (uic)
            value = e < caps ? c_.capacitors[e].capacitance * c_.capacitors[e].ic
                             : c_.inductors[e - caps].inductance * c_.inductors[e - caps].ic;
        for (int age = 0; age < kKept; ++age)
            q(age, e) = value;
        // A capacitor's current and an inductor's voltage at the start: zero
        // at an operating point; with uic only the first formula, backward
        // Euler, could use them, and it does not.
        dq(0, e) = dq(1, e) = 0.0;
        if (!uic && e >= caps) {
            const Inductor &l = c_.inductors[e - caps];
            dq(0, e) = dq(1, e) = across(x, l.a, l.b);
        }
    }
    std::fill(std::begin(delta_), std::end(delta_), step);
}

void Integrator::prepare(double h, int order, Companion &out)
{
    order_ = std::min(order, max_order_);
    delta_[0] = h;
    // d/dt q(new) = ag0 q(new) + ag1 q(last) + ag2 q(before) [- dq(last)]
    double ag1 = 0.0, ag2 = 0.0;
    bool minus_last_derivative = false;
    if (order_ == 1) {
        ag0_ = 1.0 / h;
        ag1 = -ag0_;
    } else if (method_ == Options::Method::Gear) {
        const double h0 = h, h1 = delta_[1];
        ag0_ = (2.0 * h0 + h1) / (h0 * (h0 + h1));
        ag1 = -(h0 + h1) / (h0 * h1);
        ag2 = h0 / (h1 * (h0 + h1));
    } else {
        ag0_ = 2.0 / h;
        ag1 = -ag0_;
        minus_last_derivative = true;
    }
    const double *q1 = q_.data() + q_row(1), *q2 = q_.data() + q_row(2), *dq1 = dq_.data() + dq_row(1);
    parallel_for(count_, kElementsPerChunk, [&](size_t, size_t begin, size_t end) {
        for (size_t e = begin; e < end; ++e) {
            double hist = ag1 * q1[e];
            if (ag2 != 0.0)
                hist += ag2 * q2[e];
            if (minus_last_derivative)
                hist -= dq1[e];
            history_[e] = hist;
        }
    });
    const size_t caps = c_.capacitors.size();
    out.ag0 = ag0_;
    out.cap_history.assign(history_.begin(), history_.begin() + static_cast<long>(caps));
    out.ind_history.assign(history_.begin() + static_cast<long>(caps), history_.end());
}

void Integrator::evaluate(const std::vector<double> &x)
{
    double *q0 = q_.data() + q_row(0), *dq0 = dq_.data() + dq_row(0);
    parallel_for(count_, kElementsPerChunk, [&](size_t, size_t begin, size_t end) {
        for (size_t e = begin; e < end; ++e) {
            q0[e] = stored(x, e);
            dq0[e] = ag0_ * q0[e] + history_[e];
        }
    });
}

double Integrator::allowed_step(int order) const
{
    order = std::min(order, max_order_);
    const double h = delta_[0];
    const double factor = (method_ == Options::Method::Gear ? kGearError : kTrapezoidalError)[order - 1];
    // The spans of the divided differences are the same for every element:
    // span[j][i] covers the steps i to i + order - j.
    double spans[kKept - 1][kKept - 1];
    for (int i = 0; i <= order; ++i)
        spans[order][i] = delta_[i];
    for (int j = order - 1; j >= 0; --j)
        for (int i = 0; i <= j; ++i)
            spans[j][i] = spans[j + 1][i + 1] + delta_[i];
    // At order 2 each element's bound is a square root: the root of the
    // least is the least root, so the root is taken once. The least bound
    // of each chunk of elements, then the least of those: the same least
    // whatever the chunks.
    std::vector<double> least(parallel_chunks(count_, kElementsPerChunk), std::numeric_limits<double>::infinity());
    const double *qs[kKept], *dqs[2];
    for (int age = 0; age < kKept; ++age)
        qs[age] = q_.data() + q_row(age);
    for (int age = 0; age < 2; ++age)
        dqs[age] = dq_.data() + dq_row(age);
    parallel_for(count_, kElementsPerChunk, [&](size_t chunk, size_t begin, size_t end) {
    double step = std::numeric_limits<double>::infinity();
    for (size_t e = begin; e < end; ++e) {
        // The tolerance on the derivative (a current), or on the charge
        // spread over the step, whichever is looser.
        const double derivative_tol = abstol_ + reltol_ * std::max(std::fabs(dqs[0][e]), std::fabs(dqs[1][e]));
        const double charge_tol =
            reltol_ * std::max(std::max(std::fabs(qs[0][e]), std::fabs(qs[1][e])), chgtol_) / h;
        const double tol = std::max(derivative_tol, charge_tol);
        // Divided difference of order+1 over the order+2 latest points.
        double diff[kKept];
        for (int i = 0; i <= order + 1; ++i)
            diff[i] = qs[i][e];
        for (int j = order; j >= 0; --j)
            for (int i = 0; i <= j; ++i)
                diff[i] = (diff[i] - diff[i + 1]) / spans[j][i];
        const double del = trtol_ * tol / std::max(abstol_, factor * std::fabs(diff[0]));
        step = std::min(step, del);
    }
    least[chunk] = step;
    });
    double step = std::numeric_limits<double>::infinity();
    for (double l : least)
        step = std::min(step, l);
    if (order == 2)
        step = std::sqrt(step);
    return std::min(2.0 * h, step);
}

// The tried point becomes age 1 and the oldest row is free for the next
// one; age 0 is written by evaluate() before anything reads it.
void Integrator::accept()
{
    newest_ = (newest_ + kKept - 1) % kKept;
    dq_newest_ ^= 1;
    for (int i = kKept - 2; i > 0; --i)
        delta_[i] = delta_[i - 1];
}

} // namespace ams
