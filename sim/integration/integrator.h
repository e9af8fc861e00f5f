// The charges of a transient's capacitors and the fluxes of its inductors
// from one time point to the next: each step's integration formula as the
// companion terms the engine stamps (backward Euler, the trapezoidal rule,
// Gear's second-order formula on uneven steps), the history of the last
// accepted points, and the step that the local truncation error allows,
// estimated as SPICE does from divided differences of the charges.
#ifndef AMS_SIM_INTEGRATION_INTEGRATOR_H
#define AMS_SIM_INTEGRATION_INTEGRATOR_H

#include <vector>

#include "engine/circuit.h"
#include "engine/evaluate.h"
#include "netlist/netlist.h"

namespace ams {

class Integrator {
public:
    // method and tolerances (reltol, abstol, chgtol, trtol) from the options.
    Integrator(const Circuit &c, const Options &options);

    // The first time point at solution x: with uic, every capacitor holds
    // its IC and every inductor carries its IC instead. The steps before it
    // are taken as `step` long.
    void start(const std::vector<double> &x, bool uic, double step);

    // The companion terms for a step of length h at `order` (1: backward
    // Euler; 2: the method's own second-order formula); `out` points into
    // this integrator until the next accept().
    void prepare(double h, int order, Companion &out);
    // The charges, fluxes and their derivatives at the end of the prepared
    // step, from the solution found there.
    void evaluate(const std::vector<double> &x);
    // The longest step, at most twice the prepared one, whose truncation
    // error at `order` would stay within the tolerances, judged from the
    // evaluated point and the accepted ones before it.
    double allowed_step(int order);
    // The evaluated point becomes the last accepted one.
    void accept();

    int max_order() const { return max_order_; }

    // How many elements the truncation bounds take at a time: 8 (the
    // default), 4 or 2, as many as the processor's vectors hold (2 under
    // valgrind); or 1.
    // The answer is the same; tests compare them. For integrators made
    // after the call.
    static void set_bound_lanes(int lanes);

private:
    static constexpr int kKept = 4; // the new point and three accepted ones

    // Rows are kept in rings, so that accepting a point moves no values:
    // the row of age 0 is `newest_`, the next one age 1, and so on.
    size_t q_row(int age) const { return static_cast<size_t>((newest_ + age) % kKept) * count_; }
    size_t dq_row(int age) const { return static_cast<size_t>((dq_newest_ + age) % 2) * count_; }
    double &q(int age, size_t e) { return q_[q_row(age) + e]; }
    double q(int age, size_t e) const { return q_[q_row(age) + e]; }
    double &dq(int age, size_t e) { return dq_[dq_row(age) + e]; }
    double dq(int age, size_t e) const { return dq_[dq_row(age) + e]; }
    // Charge (capacitor) or flux (inductor) of element e at solution x:
    // scale (C or L) times the difference of two unknowns (the inductor's
    // branch current and ground), kept compact for the loops over elements.
    // Model charges come after them (from `reactive_` on) and have none.
    struct Storage {
        int plus, minus;
        double scale;
    };
    double stored(const std::vector<double> &x, size_t e) const;

    // What the bound of every element shares. The spans of the divided
    // differences and the step enter as reciprocals, so that an element's
    // bound takes one division instead of one per difference: the loop over
    // elements is most of a large transient's time.
    struct BoundTerms {
        int order = 1;
        double h = 0.0, factor = 0.0;
        double reltol = 0.0, abstol = 0.0, chgtol = 0.0;
        double inverse_h = 0.0;
        double delta[kKept - 1] = {}; // the steps the spans were made of
        double inverse_spans[kKept - 1][kKept - 1] = {};
        const double *q[kKept] = {}, *dq[2] = {}; // the rows by age
    };
    const BoundTerms &bound_terms(int order) const;
    mutable BoundTerms bound_terms_; // the last made
    template <int Order>
    static double element_bound(const BoundTerms &t, size_t e);
    // Several elements at once, one per lane of a vector of doubles.
    template <int Order, class Lanes>
    static Lanes element_bounds_lanes(const BoundTerms &t, size_t e, Lanes least);
    double step_from(int order, double least) const;
    // x given: the charges at x are stored first, in the same pass.
    double least_bound(const BoundTerms &t, const std::vector<double> *x);
    template <int Order, bool Store, Companion::Form F>
    double least_bound_at(const BoundTerms &t, const std::vector<double> *x);
    template <int Order, bool Store, Companion::Form F, class Lanes>
    double least_bound_lanes(const BoundTerms &t, const std::vector<double> *x);
    // Four lanes; built for processors that have them.
    template <int Order, bool Store, Companion::Form F>
    double least_bound_wide(const BoundTerms &t, const std::vector<double> *x);
    template <int Order, bool Store, Companion::Form F>
    double least_bound_widest(const BoundTerms &t, const std::vector<double> *x); // eight
    template <Companion::Form F>
    double least_bound_storing(const BoundTerms &t, const std::vector<double> &x);

    const Circuit &c_;
    int lanes_ = 2; // elements the bounds take at a time
    Options::Method method_;
    int max_order_;
    double reltol_, abstol_, chgtol_, trtol_;
    size_t count_;    // capacitors, then inductors, then model charges
    size_t reactive_; // capacitors and inductors
    std::vector<Storage> storage_;

    // q_[age][e]: age 0 is the point being tried, 1 the last accepted...
    std::vector<double> q_;
    std::vector<double> dq_;  // derivatives: age 0 and 1 only
    double delta_[kKept - 1]; // delta_[0]: the step tried; then the accepted ones before it
    int newest_ = 0, dq_newest_ = 0;
    // The least bound before its root at bound_order_ (0: none yet) for
    // the point evaluated last.
    double bound_ = 0.0;
    int bound_order_ = 0;
    int order_ = 1;
    double ag0_ = 0.0;
    Companion companion_; // of the prepared step
};

} // namespace ams

#endif
