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
#include "linear/solution_watcher.h"
#include "netlist/netlist.h"

namespace ams {

class Integrator {
public:
    // method and tolerances (reltol, abstol, chgtol, trtol) from the options.
    Integrator(const Circuit &c, const Options &options);
    Integrator(const Integrator &) = delete;
    Integrator &operator=(const Integrator &) = delete;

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
    // Watches the solves of the prepared step: the capacitors' and
    // inductors' part of evaluate() is done while a solve finishes the
    // unknowns they need, and evaluate() of the last solve's solution
    // finds it done (the same values to the bit).
    SolutionWatcher *solution_watcher() { return early_.armed() ? &early_ : nullptr; }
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
    // Off: the solves are not watched, whatever the caller asks. For
    // integrators made after the call; tests compare the two.
    static void set_bounds_during_solves(bool on);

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
    static Lanes element_bounds_of(const BoundTerms &t, size_t e);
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
    template <int Order, bool Store, Companion::Form F>
    double least_bound_rest(const BoundTerms &t, const std::vector<double> *x, size_t e, double step);
    double least_bound_after(const BoundTerms &t, const std::vector<double> &x, size_t done, double least);

    // The bounds of the capacitors and inductors a lane's width at a time,
    // each group as soon as the solve has finished its unknowns. The
    // groups come in another order than a pass's, so the least is taken
    // only when every bound is positive and not NaN: then every order gives
    // the same least.
    class EarlyBounds final : public SolutionWatcher {
    public:
        explicit EarlyBounds(Integrator &owner) : owner_(owner) {}
        void arm(); // for the step just prepared
        void disarm() { armed_ = complete_ = watching_ = false; }
        bool armed() const { return armed_; }
        // The last solve took every group.
        bool complete() const { return complete_; }
        // Then the least bound of the first `done` elements.
        void take(size_t &done, double &least);
        int begin(unsigned order, const int *pivot_unknown, int n) override;
        int reached(int k, const double *x) override;
        void end(bool watched, bool finite) override;

    private:
        void plan(const int *pivot_unknown, int n);
        template <int Order, Companion::Form F, class Lanes>
        int groups_of(int k, const double *x);
        template <int Order, Companion::Form F>
        int groups_wide(int k, const double *x); // four lanes, where the processor has them
        template <int Order, Companion::Form F>
        int groups_widest(int k, const double *x); // eight
        using Groups = int (EarlyBounds::*)(int k, const double *x);
        template <int Order, Companion::Form F>
        Groups groups_for(int lanes) const;

        Integrator &owner_;
        bool armed_ = false, watching_ = false, complete_ = false, all_positive_ = true;
        Groups groups_ = nullptr;
        BoundTerms terms_;
        size_t width_ = 1, count_ = 0; // elements a group; groups
        // The pivots of each element's two unknowns (kGround stays) and its
        // scale, and the groups by the pivot from which on their unknowns
        // are final, the highest first.
        std::vector<int> plus_, minus_;
        std::vector<double> scale_;
        std::vector<int> group_order_, group_ready_;
        bool planned_ = false;
        unsigned planned_for_ = 0;
        size_t next_ = 0; // in group_order_
        double least_[8];
    };
    EarlyBounds early_{*this};

    const Circuit &c_;
    int lanes_ = 2; // elements the bounds take at a time
    bool watch_solves_ = false; // a group of elements for early_ at least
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
