// What running analyses on a circuit changes as it goes, kept apart from the
// circuit: the solver's factors and the room for the systems, the built-in
// elements' share of them, the host's messages and where the run is. One
// state serves the analyses of a deck in turn.
#ifndef AMS_SIM_ENGINE_RUN_STATE_H
#define AMS_SIM_ENGINE_RUN_STATE_H

#include <complex>
#include <memory>
#include <string>
#include <vector>

#include "common/warning_log.h"
#include "engine/estimate_dependence.h"
#include "engine/point_label.h"
#include "engine/real_system.h"
#include "linear/sparse_solver.h"

namespace ams {

class Circuit;

// The built-in elements' share of the real-mode matrix for the kind of
// point and integration weight last assembled: element values are fixed
// once built, so the points that follow with the same key start from a
// copy.
struct BuiltInMatrix {
    bool valid = false;
    int kind = 0;
    double ag0 = 0.0;
    double uic_conductance = 0.0;
    bool finite = false;     // every entry
    unsigned generation = 0; // counts the rebuilds
    std::vector<double> values;
    // The static elements' share alone, once there is a second rebuild.
    std::vector<double> static_values;
    bool static_finite = false;
};

// The built-in elements' small-signal system, G + j omega B with the
// sources' phasors on the right, made once for every frequency.
struct BuiltInAc {
    bool valid = false;
    bool g_finite = false; // every real part
    std::vector<double> g, b;
    std::vector<std::complex<double>> rhs;
    // Every b finite, and the largest |b|: then every omega b is finite
    // when omega times the largest is.
    bool b_finite = true;
    double b_largest = 0.0;
    // The entries the other elements' stamps write (behavioural sources,
    // plug-ins), found by the first assembly that stamps them: a later one
    // may write only those and leave the rest to the formula.
    bool given_known = false;
    std::vector<uint8_t> given;
    std::vector<int> given_entries;
    FormedValues formed() const { return FormedValues{g.data(), b.data(), given.data(), g.size()}; }
};

struct RunState {
    // With no solver: for spans that solve nothing (a trial evaluation).
    RunState() = default;
    // With a solver for the circuit's matrix; at most `threads` threads
    // (0: every core the process may use).
    explicit RunState(const Circuit &circuit, size_t threads = 0);

    size_t threads = 1;
    std::unique_ptr<SparseLu> lu;
    BuiltInMatrix built_in_matrix;
    BuiltInAc built_in_ac;
    RealSystem real_system; // room for the systems, kept from point to point
    EstimateDependence dependence;
    WarningLog warnings;
    PointLabel point_label; // where the running analysis is, e.g. "time=0.001"
};

} // namespace ams

#endif
