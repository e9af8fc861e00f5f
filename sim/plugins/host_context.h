// What the exported host services act on. The services take no circuit, so
// the engine installs one here (with its current instance, mode and
// solution) for the span of each elaboration or evaluation.
#ifndef AMS_SIM_PLUGINS_HOST_CONTEXT_H
#define AMS_SIM_PLUGINS_HOST_CONTEXT_H

#include <complex>
#include <string>
#include <vector>

#include "common/expected.h"

namespace ams {

class Circuit;
struct RunState;

enum class HostMode { Idle, Elaborate, Real, Ac };

struct HostContext {
    Circuit *circuit = nullptr;
    RunState *run = nullptr; // its messages and point label; none while elaborating
    HostMode mode = HostMode::Idle;
    int current = -1;                                      // index of the current plug-in instance
    const std::vector<double> *x = nullptr;                // real solution (Real)
    const std::vector<std::complex<double>> *xc = nullptr; // small-signal solution (Ac)
    double omega = 0.0;                                    // angular frequency of the AC point (Ac)
    // Services return void: the first misuse is kept here and turned into an
    // Error by the engine once the plug-in's call returns.
    std::string fault;
    bool quiet = false; // a trial evaluation: the model's messages are dropped
};

HostContext &host_context();

// What the command line sets for every circuit of the process.
struct HostSettings {
    bool model_errors_fatal = false; // a model's runtime error message ends the run
};

HostSettings &host_settings();

// Installs a circuit (and the run on it) for one span and puts back what was
// there before.
class HostScope {
public:
    HostScope(Circuit &circuit, HostMode mode, RunState *run = nullptr);
    ~HostScope();
    HostScope(const HostScope &) = delete;
    HostScope &operator=(const HostScope &) = delete;

private:
    HostContext saved_;
};

// The recorded fault as an Error (and cleared), or ok.
Status take_fault();

} // namespace ams

#endif
