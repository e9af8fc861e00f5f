// What an analysis hands to the writers: one scale and a table of signals.
// Signal names: "V(node)", "I(vsrc)" for a voltage source's branch current,
// "<inst>.<quantity>" for a plug-in quantity, "<inst>.flow(<pin>)" for a
// pin flow; instance and node names as in the netlist (nodes lower-case).
#ifndef AMS_SIM_RESULTS_H
#define AMS_SIM_RESULTS_H

#include <complex>
#include <string>
#include <vector>

namespace ams {

struct Signal {
    std::string name;
    // "V", "A"; "K" and "W" on thermal nodes and pins; "" for a plug-in
    // quantity of no known nature
    std::string unit;
};

struct Results {
    std::string analysis;   // "op", "dc", "ac", "tran"
    std::string title;      // netlist title
    std::string scale_name; // "time", "frequency", the swept source's name; empty for op
    bool is_complex = false; // ac
    std::vector<Signal> signals;
    std::vector<double> scale;                            // one per point (op: one point, 0)
    // A .dc sweep of two sources: the outer source and its value at each
    // point (the inner one is the scale). Empty otherwise.
    std::string outer_name;
    std::vector<double> outer;
    std::vector<std::vector<double>> real;                // [point][signal], when !is_complex
    std::vector<std::vector<std::complex<double>>> cplx;  // [point][signal], when is_complex
    std::vector<std::string> warnings;                    // host messages, already counted
};

} // namespace ams

#endif
