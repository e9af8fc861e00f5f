#include "analyses/integrator.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ams {

namespace {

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
}

double Integrator::stored(const std::vector<double> &x, size_t e) const
{
    const size_t caps = c_.capacitors.size();
    if (e < caps) {
        const Capacitor &cap = c_.capacitors[e];
        return cap.capacitance * across(x, cap.a, cap.b);
    }
    const Inductor &l = c_.inductors[e - caps];
    return l.inductance * x[static_cast<size_t>(l.branch)];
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
    for (size_t e = 0; e < count_; ++e) {
        double hist = ag1 * q(1, e);
        if (ag2 != 0.0)
            hist += ag2 * q(2, e);
        if (minus_last_derivative)
            hist -= dq(1, e);
        history_[e] = hist;
    }
    const size_t caps = c_.capacitors.size();
    out.ag0 = ag0_;
    out.cap_history.assign(history_.begin(), history_.begin() + static_cast<long>(caps));
    out.ind_history.assign(history_.begin() + static_cast<long>(caps), history_.end());
}

void Integrator::evaluate(const std::vector<double> &x)
{
    for (size_t e = 0; e < count_; ++e) {
        q(0, e) = stored(x, e);
        dq(0, e) = ag0_ * q(0, e) + history_[e];
    }
}

double Integrator::allowed_step(int order) const
{
    order = std::min(order, max_order_);
    const double h = delta_[0];
    const double factor = (method_ == Options::Method::Gear ? kGearError : kTrapezoidalError)[order - 1];
    double step = std::numeric_limits<double>::infinity();
    for (size_t e = 0; e < count_; ++e) {
        // The tolerance on the derivative (a current), or on the charge
        // spread over the step, whichever is looser.
        const double derivative_tol = abstol_ + reltol_ * std::max(std::fabs(dq(0, e)), std::fabs(dq(1, e)));
        const double charge_tol =
            reltol_ * std::max(std::max(std::fabs(q(0, e)), std::fabs(q(1, e))), chgtol_) / h;
        const double tol = std::max(derivative_tol, charge_tol);
        // Divided difference of order+1 over the order+2 latest points.
        double diff[kKept];
        double span[kKept - 1];
        for (int i = 0; i <= order + 1; ++i)
            diff[i] = q(i, e);
        for (int i = 0; i <= order; ++i)
            span[i] = delta_[i];
        for (int j = order;;) {
            for (int i = 0; i <= j; ++i)
                diff[i] = (diff[i] - diff[i + 1]) / span[i];
            if (--j < 0)
                break;
            for (int i = 0; i <= j; ++i)
                span[i] = span[i + 1] + delta_[i];
        }
        double del = trtol_ * tol / std::max(abstol_, factor * std::fabs(diff[0]));
        if (order == 2)
            del = std::sqrt(del);
        step = std::min(step, del);
    }
    return std::min(2.0 * h, step);
}

void Integrator::accept()
{
    for (int age = kKept - 1; age > 0; --age)
        std::copy_n(q_.begin() + static_cast<long>((age - 1) * count_), count_,
                    q_.begin() + static_cast<long>(age * count_));
    std::copy_n(dq_.begin(), count_, dq_.begin() + static_cast<long>(count_));
    for (int i = kKept - 2; i > 0; --i)
        delta_[i] = delta_[i - 1];
}

} // namespace ams
