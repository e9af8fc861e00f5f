// One evaluation of the checked instance at a point, through the same
// assembly every analysis uses, and what it handed the host.
#ifndef AMS_SIM_CHECK_MODEL_PROBE_H
#define AMS_SIM_CHECK_MODEL_PROBE_H

#include <complex>
#include <string>
#include <vector>

#include "check/check_bench.h"
#include "common/expected.h"

namespace ams {

// The angular frequency of the AC evaluations.
constexpr double kCheckOmega = 1.0;

template <class T>
struct Sample {
    std::vector<T> flows;             // per pin
    std::vector<T> terms;             // per reserved location, in reservation order
    std::vector<unsigned char> given; // per location: a term was added
    std::vector<T> quantities;        // per quantity, as the model left them
    // A model with charges, real mode: each pin's charge and the charge
    // terms per location.
    std::vector<double> charges, charge_terms;
};
using RealSample = Sample<double>;
using AcSample = Sample<std::complex<double>>;

// What the end of a computation leaves: the quantities, and the pins' flow
// fields (ams_terminal::flow or ac_flow), which are what a run prints as
// the pins' flows.
template <class T>
struct Recomputed {
    std::vector<T> quantities;
    std::vector<T> pin_fields;
};

class ModelProbe {
public:
    explicit ModelProbe(CheckBench &bench) : bench_(bench) {}

    // `label` names the point in the host's messages.
    Expected<RealSample> real(const std::vector<double> &x, const std::string &label);
    Expected<AcSample> ac(const std::vector<std::complex<double>> &x, const std::string &label);

    // The end of a computation at x, after every quantity but the inputs
    // was overwritten with NaN in that mode (the other mode's values stay,
    // as an AC computation reads its bias from them): the quantities as the
    // callbacks leave them.
    Expected<Recomputed<double>> end_computed(const std::vector<double> &x);
    Expected<Recomputed<std::complex<double>>> end_computed_ac(const std::vector<std::complex<double>> &x);

private:
    void forget_quantities(bool ac);
    CheckBench &bench_;
    std::vector<double> values_, rhs_;
    std::vector<std::complex<double>> values_ac_, rhs_ac_;
};

} // namespace ams

#endif
