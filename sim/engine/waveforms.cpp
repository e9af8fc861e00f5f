#include "engine/waveforms.h"

#include <cmath>

namespace ams {

namespace {

constexpr double kPi = 3.14159265358979323846;

double param(const Waveform &w, size_t i, double fallback)
{
    return i < w.params.size() ? w.params[i] : fallback;
}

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

double pwl_value(const Waveform &w, double t)
{
    const size_t n = w.params.size() / 2;
    if (t <= w.params[0])
        return w.params[1];
    for (size_t i = 1; i < n; ++i) {
        const double t1 = w.params[2 * i];
        if (t <= t1) {
            const double t0 = w.params[2 * i - 2], v0 = w.params[2 * i - 1], v1 = w.params[2 * i + 1];
            if (t1 == t0)
                return v1;
            return v0 + (v1 - v0) * (t - t0) / (t1 - t0);
        }
    }
    return w.params[2 * n - 1];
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
        return {};
    }
    return "unknown waveform";
}

double waveform_value(const Waveform &w, double dc, double t, const TranTiming &timing)
{
    switch (w.kind) {
    case Waveform::Kind::None:
        return dc;
    case Waveform::Kind::Pulse:
        return pulse_value(pulse_of(w, timing), t);
    case Waveform::Kind::Sin:
        return sin_value(w, t, timing);
    case Waveform::Kind::Pwl:
        return pwl_value(w, t);
    }
    return dc;
}

bool waveform_breakpoints(const Waveform &w, const TranTiming &timing, size_t max_points, std::vector<double> &out)
{
    const size_t start = out.size();
    auto add = [&](double t) {
        if (t > 0.0 && t <= timing.tstop)
            out.push_back(t);
        return out.size() - start <= max_points;
    };
    switch (w.kind) {
    case Waveform::Kind::None:
        return true;
    case Waveform::Kind::Sin:
        return add(param(w, 3, 0.0));
    case Waveform::Kind::Pwl:
        for (size_t i = 0; i < w.params.size(); i += 2)
            if (!add(w.params[i]))
                return false;
        return true;
    case Waveform::Kind::Pulse: {
        const Pulse p = pulse_of(w, timing);
        const double corners[4] = {0.0, p.tr, p.tr + p.pw, p.tr + p.pw + p.tf};
        // Periods counted, not summed, so corners do not drift.
        for (double k = 0.0;; k += 1.0) {
            const double base = p.td + k * p.per;
            if (base > timing.tstop)
                break;
            for (double c : corners)
                if (!add(base + c))
                    return false;
            if (!(p.per > 0.0))
                break;
        }
        return true;
    }
    }
    return true;
}

} // namespace ams
