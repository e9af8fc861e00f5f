// Loading the MNA system at a solution estimate: built-in stamps and every
// plug-in's iteration entry, in the form A x_new = rhs that one Newton step
// solves. Also the end of a computation, when the callbacks run.
#ifndef AMS_SIM_ENGINE_EVALUATE_H
#define AMS_SIM_ENGINE_EVALUATE_H

#include <complex>
#include <vector>

#include "engine/circuit.h"
#include "common/expected.h"
#include "engine/run_state.h"
#include "engine/waveforms.h"

namespace ams {

// The integration formula over one time step, as a linear companion of each
// reactive element: a capacitor carries i = ag0 C v + cap_history(k) (from
// its first node to its second), an inductor v = ag0 L i + ind_history(k).
// ag0 is the formula's weight of the new point's charge (flux) in its
// derivative; the history terms hold everything the past points add, made
// from the charges (fluxes) q1 and q2 of the last two points and the last
// derivative dq1 as each term is asked for, so that no pass over the
// elements makes them beforehand. Elements are counted over the capacitors,
// then the inductors, then the model charges; the rows belong to the time
// integration and stay valid until it takes the next step.
struct Companion {
    enum class Form {
        Last,              // ag1 q1
        LastTwo,           // ag1 q1 + ag2 q2
        LastAndDerivative, // ag1 q1 - dq1
    };
    double ag0 = 0.0, ag1 = 0.0, ag2 = 0.0;
    Form form = Form::Last;
    const double *q1 = nullptr, *q2 = nullptr, *dq1 = nullptr;
    size_t first_inductor = 0, first_charge = 0;

    // In a form known where it is asked for, as loops over elements do.
    template <Form F>
    double history_in(size_t e) const
    {
        if constexpr (F == Form::LastTwo)
            return ag1 * q1[e] + ag2 * q2[e];
        else if constexpr (F == Form::LastAndDerivative)
            return ag1 * q1[e] - dq1[e];
        else
            return ag1 * q1[e];
    }
    double history(size_t e) const
    {
        switch (form) {
        case Form::LastTwo:
            return history_in<Form::LastTwo>(e);
        case Form::LastAndDerivative:
            return history_in<Form::LastAndDerivative>(e);
        case Form::Last:
            break;
        }
        return history_in<Form::Last>(e);
    }
    double cap_history(size_t k) const { return history(k); }                   // amperes
    double ind_history(size_t k) const { return history(first_inductor + k); }  // volts
    double charge_history(size_t k) const { return history(first_charge + k); } // amperes, per Circuit::model_charges
};

// What kind of real-mode point is being solved.
struct RealPoint {
    enum class Kind {
        Dc,        // capacitors open, inductors shorted
        Transient, // reactive elements as their `companion`
        UicStart,  // t = 0 with uic: reactive elements held at their ICs
    };
    Kind kind = Kind::Dc;
    bool use_waveforms = false; // source values from their waveforms at `time`
    double time = 0.0;
    TranTiming timing;
    const Companion *companion = nullptr;
    double uic_conductance = 0.0; // stiffness that holds a capacitor at its IC
    // Nodes held at their values while an operating point is found: the
    // .ic nodes (transient operating point without uic) and the .nodeset
    // nodes (first iterations).
    bool hold_initial_conditions = false;
    bool hold_nodesets = false;
};

// Who put what where during one assembly, so that a matrix the solver
// cannot take can be blamed on the element behind it.
struct StampLog {
    struct Entry {
        int element;      // index in Circuit::elements
        int slot;         // matrix: position in the value array; rhs: the row
        double magnitude; // of the contribution
    };
    std::vector<Entry> matrix;
    std::vector<Entry> rhs;
};

double source_value(const IndependentSource &s, const RealPoint &point);

// The built-in elements' right-hand side at `point`. It does not depend on
// the estimate, so the iterations at one point compute it once.
// True when every value is finite.
bool built_in_rhs(const Circuit &c, const RealPoint &point, std::vector<double> &rhs);

// values: one per pattern entry; rhs: one per unknown. `built_in`, when
// given, is built_in_rhs at this point. With a log, every contribution is
// recorded too. `matrix_finite`, when given, is set when every matrix entry
// is known to be finite (false: not known). `rows_only`: rhs holds the
// built-in right-hand side already, except perhaps at those rows, whose
// built-in values are given; only they are assembled, the rest left as they
// are. They must be the rows the estimate reaches (RunState::dependence.rows).
struct BuiltInRows {
    const std::vector<int> *rows;
    const std::vector<double> *values;
};
Status assemble_real(Circuit &c, RunState &run, const RealPoint &point, const std::vector<double> &x,
                     std::vector<double> &values, std::vector<double> &rhs, StampLog *log = nullptr,
                     const std::vector<double> *built_in = nullptr, bool *matrix_finite = nullptr,
                     const BuiltInRows *rows_only = nullptr);
// `formed` non-null: the caller takes a system formed by the formula
// (FormedValues, run.built_in_ac.formed() once the given entries are
// known), and values may then hold only the given entries; *formed tells
// whether the system is the formula's but for them (false: values hold
// every entry, and some are not the formula's).
Status assemble_ac(Circuit &c, RunState &run, double omega, const std::vector<std::complex<double>> &x,
                   std::vector<std::complex<double>> &values, std::vector<std::complex<double>> &rhs,
                   StampLog *log = nullptr, bool *matrix_finite = nullptr, bool *formed = nullptr);

// A point has converged at x: install it and run every end-of-computation
// callback, so the instances' quantities hold their final values. In AC the
// callbacks see the point's angular frequency, as the evaluations did.
Status end_of_computation(Circuit &c, RunState &run, const std::vector<double> &x);
Status end_of_computation_ac(Circuit &c, RunState &run, double omega, const std::vector<std::complex<double>> &x);

} // namespace ams

#endif
