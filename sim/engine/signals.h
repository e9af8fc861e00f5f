// The signals an analysis reports and how to read each at a converged
// point: node voltages, voltage-source currents, plug-in quantities and
// pin flows.
#ifndef AMS_SIM_ENGINE_SIGNALS_H
#define AMS_SIM_ENGINE_SIGNALS_H

#include <complex>
#include <string>
#include <vector>

#include "engine/circuit.h"
#include "common/expected.h"
#include "results/results.h"

namespace ams {

struct SignalProbe {
    enum class Kind { Unknown, Ground, Difference, Quantity, PinFlow };
    Kind kind = Kind::Unknown;
    int index = 0;    // unknown, quantity or pin; Difference: the plus node's unknown or -1 for ground
    int instance = 0; // plug-in signals
    int minus = -1;   // Difference: the minus node's unknown, -1 for ground
};

struct SignalSet {
    std::vector<Signal> signals;
    std::vector<SignalProbe> probes;
};

// Every signal when `outputs` is empty, else those named (case-insensitive),
// in the order given; an unknown name is an error.
Expected<SignalSet> select_signals(Circuit &c, const std::vector<std::string> &outputs);

// Read after the end-of-computation callbacks, so quantities are final.
std::vector<double> sample(Circuit &c, const SignalSet &set, const std::vector<double> &x);
std::vector<std::complex<double>> sample(Circuit &c, const SignalSet &set, const std::vector<std::complex<double>> &x);
// The same into `row`, whose memory a transient reuses from point to point.
void sample_into(Circuit &c, const SignalSet &set, const std::vector<double> &x, std::vector<double> &row);

} // namespace ams

#endif
