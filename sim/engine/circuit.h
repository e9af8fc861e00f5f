// A circuit ready to solve: nodes and unknowns, the built-in elements with
// their slots in the MNA matrix, and the plug-in instances with their
// records and what elaboration told the host about them.
#ifndef AMS_SIM_CIRCUIT_H
#define AMS_SIM_CIRCUIT_H

#include <complex>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ams_host_services.h"
#include "plugins/instance_records.h"
#include "plugins/model_interface.h"
#include "netlist/netlist.h"
#include "plugins/plugin_loader.h"
#include "solver/sparse_solver.h"
#include "common/warning_log.h"

namespace ams {

constexpr int kGround = -1; // unknown index of the reference node

struct Unknown {
    std::string label; // for messages: "node out", "current of V1"
    bool is_current = false;
};

struct Resistor {
    std::string name;
    int a, b;
    double conductance;
    int pos[4]; // aa ab ba bb
};

struct Capacitor {
    std::string name;
    int a, b;
    double capacitance;
    double ic; // initial voltage for uic (0 when not given)
    int pos[4];
};

struct Inductor {
    std::string name;
    int a, b, branch;
    double inductance;
    double ic;  // initial current for uic
    int pos[5]; // a-br, b-br, br-a, br-b, br-br
};

struct Vccs {
    std::string name;
    int a, b, cp, cn;
    double gm;
    int pos[4]; // a-cp a-cn b-cp b-cn
};

struct IndependentSource {
    char type; // 'V' or 'I'
    std::string name;
    int a, b;
    int branch; // V only
    double dc;
    Waveform wave;
    std::complex<double> ac; // small-signal phasor
    int pos[4];              // V: a-br, b-br, br-a, br-b
    SourceLocation where;
};

// A location reserved by fdr_reserve_mat_loc, tied to the matrix: the row of
// the pin's node and the columns of the input quantity's binding, or the
// column of a pin's node.
struct JacobianLocation {
    int number;    // as the plug-in numbers it
    int pin;       // 0-based
    int input;     // 0-based among the inputs; -1 for a pin column
    int column_pin = -1; // 0-based pin whose node is the column, or -1
    int row = kGround;
    int ncols = 0; // 0 when the input is a constant
    int col[2] = {kGround, kGround};
    double sign[2] = {0.0, 0.0};
    int pos[2] = {-1, -1};
};

struct InputBindingResolved {
    int quantity;           // index among the instance's quantities
    bool constant = false;
    double value = 0.0;
    int plus = kGround;     // unknowns of V(a, b)
    int minus = kGround;
};

struct LoadedModel {
    std::unique_ptr<LoadedPlugin> plugin;
    ModelInterface interface;
};

struct PluginInstance {
    std::string name;
    SourceLocation where;
    LoadedModel *model = nullptr;
    std::unique_ptr<InstanceRecords> records;
    std::vector<int> pin_node;    // circuit node id of each pin
    std::vector<int> pin_unknown; // unknown of each pin's node
    std::vector<InputBindingResolved> inputs; // in the interface's input order

    // Learnt during elaboration.
    int deriv_count = -1; // from Set_Deriv; -1 when never called
    std::vector<int> explicit_quantities;
    std::vector<JacobianLocation> locations;
    std::map<int, int> location_slot; // plug-in's number -> index in locations

    // Filled by the services during one evaluation.
    std::vector<double> pin_flow;
    std::vector<std::complex<double>> pin_flow_ac;
    std::vector<double> term;
    std::vector<std::complex<double>> term_ac;
};

struct EndComputed {
    int instance;
    ams_end_computed_fn callback;
};

class Circuit {
public:
    Circuit() = default;
    ~Circuit();
    Circuit(const Circuit &) = delete;
    Circuit &operator=(const Circuit &) = delete;

    // Plug-ins first: they are closed last, after everything that came from them.
    std::vector<std::unique_ptr<LoadedModel>> models;

    std::string title;
    std::vector<std::string> node_names; // id 0 is ground
    std::vector<int> node_unknown;       // node id -> unknown, kGround for id 0
    std::vector<Unknown> unknowns;

    std::vector<Resistor> resistors;
    std::vector<Capacitor> capacitors;
    std::vector<Inductor> inductors;
    std::vector<Vccs> vccs;
    std::vector<IndependentSource> sources;

    std::unique_ptr<NodeRecords> node_records;
    std::vector<std::unique_ptr<PluginInstance>> instances;
    std::vector<EndComputed> end_computed;
    std::vector<void *> allocations; // vams_calloc blocks, freed with the circuit

    SparsePattern pattern;
    std::unique_ptr<SparseLu> lu;

    WarningLog warnings;
    std::string point_label; // where the running analysis is, e.g. "time=0.001"

    int size() const { return static_cast<int>(unknowns.size()); }
    // The source of that name (case-insensitive), or null.
    IndependentSource *find_source(const std::string &name);
};

// Prefix "file:line:col: " when the location is known.
std::string located(const SourceLocation &where, const std::string &message);
std::string lower_case(std::string s);
bool same_name(const std::string &a, const std::string &b); // case-insensitive

} // namespace ams

#endif
