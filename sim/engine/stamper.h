// Adds element contributions to the MNA matrix and right-hand side, with
// the element each comes from recorded when a log is given.
#ifndef AMS_SIM_ENGINE_STAMPER_H
#define AMS_SIM_ENGINE_STAMPER_H

#include <cmath>
#include <complex>
#include <vector>

#include "engine/circuit.h"
#include "engine/evaluate.h"

namespace ams {

inline double magnitude(double v) { return std::fabs(v); }
inline double magnitude(const std::complex<double> &v) { return std::abs(v); }
inline bool finite(double v) { return std::isfinite(v); }
inline bool finite(const std::complex<double> &v) { return std::isfinite(v.real()) && std::isfinite(v.imag()); }

template <class T>
class Stamper {
public:
    Stamper(std::vector<T> &values, std::vector<T> &rhs, StampLog *log) : values_(values), rhs_(rhs), log_(log) {}

    // The element the following contributions come from.
    void element(int index) { element_ = index; }
    // Matrix positions written from now on are added to `touched`.
    void track(std::vector<int> *touched) { touched_ = touched; }
    // Some matrix entry was left infinite or NaN by a contribution.
    bool wrote_non_finite() const { return wrote_non_finite_; }

    // pos -1 (a ground row or column) takes nothing.
    void matrix(int pos, T v)
    {
        if (pos < 0)
            return;
        T &entry = values_[static_cast<size_t>(pos)];
        entry += v;
        if (touched_)
            touched_->push_back(pos);
        // An entry ends as its last sum left it, so all entries written are
        // finite when every sum was.
        if (!finite(entry))
            wrote_non_finite_ = true;
        if (log_)
            log_->matrix.push_back({element_, pos, magnitude(v)});
    }
    void rhs(int unknown, T v)
    {
        if (unknown == kGround)
            return;
        rhs_[static_cast<size_t>(unknown)] += v;
        if (log_)
            log_->rhs.push_back({element_, unknown, magnitude(v)});
    }

    void conductance(const int pos[4], T g)
    {
        matrix(pos[0], g);
        matrix(pos[1], -g);
        matrix(pos[2], -g);
        matrix(pos[3], g);
    }
    // Current i leaving node a into the element, entering node b.
    void current(int a, int b, T i)
    {
        rhs(a, -i);
        rhs(b, i);
    }
    // KCL coupling of a branch current and the branch row V(a) - V(b):
    // slots a-br, b-br, br-a, br-b.
    void branch(const int pos[4])
    {
        matrix(pos[0], T(1.0));
        matrix(pos[1], T(-1.0));
        matrix(pos[2], T(1.0));
        matrix(pos[3], T(-1.0));
    }
    // gain times a controlling value entering the rows at slots plus and minus.
    void controlled(int plus, int minus, T gain)
    {
        matrix(plus, gain);
        matrix(minus, -gain);
    }

private:
    std::vector<T> &values_;
    std::vector<T> &rhs_;
    StampLog *log_;
    int element_ = -1;
    bool wrote_non_finite_ = false;
    std::vector<int> *touched_ = nullptr;
};

// The built-in elements that are the same in every analysis: resistors,
// the controlled sources.
template <class T>
void stamp_static(const Circuit &c, Stamper<T> &s)
{
    for (const Resistor &r : c.resistors) {
        s.element(r.element);
        s.conductance(r.pos, T(r.conductance));
    }
    for (const Vccs &g : c.vccs) {
        s.element(g.element);
        s.controlled(g.pos[0], g.pos[1], T(g.gm));
        s.controlled(g.pos[3], g.pos[2], T(g.gm));
    }
    for (const Vcvs &e : c.vcvs) {
        s.element(e.element);
        s.branch(e.pos);
        s.controlled(e.pos[5], e.pos[4], T(e.gain));
    }
    for (const Cccs &f : c.cccs) {
        s.element(f.element);
        s.controlled(f.pos[0], f.pos[1], T(f.gain));
    }
    for (const Ccvs &h : c.ccvs) {
        s.element(h.element);
        s.branch(h.pos);
        s.matrix(h.pos[4], T(-h.transresistance));
    }
}

} // namespace ams

#endif
