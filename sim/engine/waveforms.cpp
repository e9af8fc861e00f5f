#include "engine/waveforms.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ams {

namespace {

constexpr double kPi = 3.14159265358979323846;

double param(const Waveform &w, size_t i, double fallback) { return i < w.params.size() ? w.params[i] : fallback; }

struct Pulse {
    double v1, v2, td, tr, tf, pw, per;
};

// Rise and fall of zero (or left out) take tstep; width and period default
// to tstop.
Pulse pulse_of(const Waveform &w, const TranTiming &t)
{
    Pulse p;
    p.v1 = param(w, 0, 0.0);
    p.v2 = param(w, 1, 0.0);
    p.td = param(w, 2, 0.0);
    p.tr = param(w, 3, 0.0);
    p.tf = param(w, 4, 0.0);
    p.pw = param(w, 5, t.tstop);
    p.per = param(w, 6, t.tstop);
    if (!(p.tr > 0.0))
        p.tr = t.tstep;
    if (!(p.tf > 0.0))
        p.tf = t.tstep;
    return p;
}

double pulse_value(const Pulse &p, double t)
{
    double local = t - p.td;
    if (local <= 0.0)
        return p.v1;
    if (p.per > 0.0 && local > p.per)
        local -= p.per * std::floor(local / p.per);
    if (local < p.tr)
        return p.v1 + (p.v2 - p.v1) * local / p.tr;
    if (local <= p.tr + p.pw)
        return p.v2;
    if (local < p.tr + p.pw + p.tf)
        return p.v2 + (p.v1 - p.v2) * (local - p.tr - p.pw) / p.tf;
    return p.v1;
}

double sin_value(const Waveform &w, double t, const TranTiming &timing)
{
    const double vo = param(w, 0, 0.0);
    const double va = param(w, 1, 0.0);
    const double freq = param(w, 2, timing.tstop > 0.0 ? 1.0 / timing.tstop : 0.0);
    const double td = param(w, 3, 0.0);
    const double theta = param(w, 4, 0.0);
    const double phase = param(w, 5, 0.0) * kPi / 180.0;
    if (t <= td)
        return vo + va * std::sin(phase);
    const double local = t - td;
    return vo + va * std::sin(2.0 * kPi * freq * local + phase) * std::exp(-local * theta);
}

// Linear between the pairs, flat outside them; at a time that two pairs
// share (a step), the earlier pair's value.
double pwl_value(const Waveform &w, double t, WaveformCursor *cursor)
{
    const double *p = w.params.data();
    const size_t n = w.params.size() / 2;
    if (t <= p[0])
        return p[1];
    if (n < 2 || t > p[2 * n - 2])
        return p[2 * n - 1];
    // The segment i with t(i-1) < t <= t(i), the first such i.
    size_t i = cursor ? std::min(std::max<size_t>(cursor->segment, 1), n - 1) : 1;
    while (i > 1 && t <= p[2 * i - 2])
        --i;
    while (t > p[2 * i])
        ++i;
    if (cursor)
        cursor->segment = i;
    const double t0 = p[2 * i - 2], v0 = p[2 * i - 1], t1 = p[2 * i], v1 = p[2 * i + 1];
    if (t1 == t0)
        return v1;
    return v0 + (v1 - v0) * (t - t0) / (t1 - t0);
}

// The time at which a PWL's pairs are read for time t: shifted by td=
// and, past the last pair, wrapped back into the repeated part, (r, last]:
// every pass ends at the last pair's value and the next starts from r's
// (periods counted, not summed, so that they do not drift).
double pwl_local_time(const Waveform &w, double t)
{
    const double local = t - w.delay;
    const size_t n = w.params.size() / 2;
    if (w.repeat_from < 0.0 || n < 2)
        return local;
    const double last = w.params[2 * n - 2], r = w.repeat_from, per = last - r;
    if (local <= last || !(per > 0.0))
        return local;
    const double k = std::ceil((local - last) / per);
    return std::min(std::max(local - k * per, r), last);
}

} // namespace

std::string waveform_problem(const Waveform &w)
{
    for (double p : w.params)
        if (!std::isfinite(p))
            return "waveform parameters must be finite numbers";
    switch (w.kind) {
    case Waveform::Kind::None:
        return {};
    case Waveform::Kind::Pulse:
        if (w.params.size() < 2 || w.params.size() > 7)
            return "PULSE takes 2 to 7 parameters (v1 v2 td tr tf pw per)";
        for (size_t i = 2; i < w.params.size(); ++i)
            if (w.params[i] < 0.0)
                return "PULSE times must not be negative";
        return {};
    case Waveform::Kind::Sin:
        if (w.params.size() < 2 || w.params.size() > 6)
            return "SIN takes 2 to 6 parameters (vo va freq td theta phase)";
        if (w.params.size() > 2 && w.params[2] < 0.0)
            return "SIN frequency must not be negative";
        return {};
    case Waveform::Kind::Pwl:
        if (w.params.size() < 2 || w.params.size() % 2 != 0)
            return "PWL takes time-value pairs";
        for (size_t i = 2; i < w.params.size(); i += 2)
            if (w.params[i] < w.params[i - 2])
                return "PWL times must not decrease";
        if (!std::isfinite(w.delay) || w.delay < 0.0)
            return "PWL td= must not be negative";
        if (w.repeat_from >= 0.0) {
            bool found = false;
            for (size_t i = 0; i + 2 < w.params.size(); i += 2)
                found = found || w.params[i] == w.repeat_from;
            if (!found)
                return "PWL r= must be one of its time points before the last";
        }
        return {};
    }
    return "unknown waveform";
}

double waveform_value(const Waveform &w, double dc, double t, const TranTiming &timing, WaveformCursor *cursor)
{
    switch (w.kind) {
    case Waveform::Kind::None:
        return dc;
    case Waveform::Kind::Pulse:
        return pulse_value(pulse_of(w, timing), t);
    case Waveform::Kind::Sin:
        return sin_value(w, t, timing);
    case Waveform::Kind::Pwl:
        return pwl_value(w, pwl_local_time(w, t), cursor);
    }
    return dc;
}

double repeat_period(const Waveform &w, const TranTiming &timing)
{
    if (w.kind == Waveform::Kind::Pwl && w.repeat_from >= 0.0 && w.params.size() >= 4)
        return w.params[w.params.size() - 2] - w.repeat_from;
    if (w.kind != Waveform::Kind::Pulse)
        return std::numeric_limits<double>::infinity();
    const double per = pulse_of(w, timing).per;
    return per > 0.0 ? per : std::numeric_limits<double>::infinity();
}

CornerCursor::CornerCursor(const Waveform &w, const TranTiming &timing) : w_(&w), timing_(timing) {}

double CornerCursor::next_after(double t)
{
    constexpr double kNone = std::numeric_limits<double>::infinity();
    const double tstop = timing_.tstop;
    auto usable = [&](double c) { return c > t && c > 0.0 && c <= tstop; };
    switch (w_->kind) {
    case Waveform::Kind::None:
        return kNone;
    case Waveform::Kind::Sin: {
        const double td = param(*w_, 3, 0.0);
        return usable(td) ? td : kNone;
    }
    case Waveform::Kind::Pwl: {
        // The pairs' times after td=; with r= every later pass repeats the
        // times after r, a period on. Pairs at one time are one corner;
        // times past tstop are none.
        const std::vector<double> &p = w_->params;
        const size_t n = p.size() / 2;
        const bool repeats = w_->repeat_from >= 0.0 && n >= 2 && p[2 * n - 2] > w_->repeat_from;
        const double per = repeats ? p[2 * n - 2] - w_->repeat_from : 0.0;
        size_t after_r = 0; // the first pair of a repeated pass
        while (repeats && after_r < n && !(p[2 * after_r] > w_->repeat_from))
            ++after_r;
        auto corner = [&](size_t i) { return w_->delay + p[2 * i] + period_index_ * per; };
        if (repeats && t > w_->delay + p[2 * n - 2]) {
            const double k = std::floor((t - w_->delay - w_->repeat_from) / per) - 1.0;
            if (k > period_index_) {
                period_index_ = k;
                point_ = after_r;
            }
        }
        for (;;) {
            while (point_ < n && !(corner(point_) > t))
                ++point_;
            if (point_ < n)
                return usable(corner(point_)) ? corner(point_) : kNone;
            const double next_pass = w_->delay + p[2 * after_r] + (period_index_ + 1.0) * per;
            if (!repeats || !(next_pass <= tstop) || period_index_ + 1.0 == period_index_)
                return kNone;
            period_index_ += 1.0;
            point_ = after_r;
        }
    }
    case Waveform::Kind::Pulse: {
        const Pulse p = pulse_of(*w_, timing_);
        const double corners[4] = {0.0, p.tr, p.tr + p.pw, p.tr + p.pw + p.tf};
        const bool repeats = p.per > 0.0;
        if (repeats && t > p.td)
            period_index_ = std::max(period_index_, std::floor((t - p.td) / p.per));
        // Periods counted, not summed, so corners do not drift; within a
        // period only corners before its end exist, as the value wraps there.
        for (double k = period_index_;; k += 1.0) {
            const double base = p.td + k * p.per;
            if (base > tstop || k + 1.0 == k) // past tstop, or periods no longer told apart
                return kNone;
            for (double c : corners) {
                if (repeats && c > 0.0 && c >= p.per)
                    break;
                if (usable(base + c)) {
                    period_index_ = k;
                    return base + c;
                }
            }
            if (!repeats)
                return kNone;
        }
    }
    }
    return kNone;
}

} // namespace ams
