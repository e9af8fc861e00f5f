// A circuit ready to solve: nodes and unknowns, the built-in elements with
// their slots in the MNA matrix, and the plug-in instances with their
// records and what elaboration told the host about them.
#ifndef AMS_SIM_ENGINE_CIRCUIT_H
#define AMS_SIM_ENGINE_CIRCUIT_H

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
#include "linear/sparse_pattern.h"
#include "common/names.h"
#include "engine/behavioural_source.h"
#include "engine/waveforms.h"

namespace ams {

constexpr int kGround = -1; // unknown index of the reference node

struct Unknown {
    bool is_current = false;
    int of = 0; // the node id, or for a branch current the element's index
};

// What the user wrote for an element, so that a message can name it at its line.
struct ElementRef {
    char type = 0;
    std::string name;
    double value = 0.0; // as written: ohms, farads, henries, gain, DC value
    SourceLocation where;
};

// The physical domain of a node, from the nature of the plug-in pins on it,
// which decides the units its values are printed in.
enum class Nature { Electrical, Thermal };

struct Resistor {
    int element; // index in Circuit::elements, which has the name
    int a, b;
    double conductance;
    int pos[4]; // aa ab ba bb
};

struct Capacitor {
    int element;
    int a, b;
    double capacitance;
    bool has_ic;
    double ic; // initial voltage for uic: IC=, else from the .ic node values, else 0
    int pos[4];
};

struct Inductor {
    std::string name;
    int element;
    int a, b, branch;
    double inductance;
    double ic;  // initial current for uic
    int pos[5]; // a-br, b-br, br-a, br-b, br-br
};

struct Vccs {
    std::string name;
    int element;
    int a, b, cp, cn;
    double gm;
    int pos[4]; // a-cp a-cn b-cp b-cn
};

// E: V(a) - V(b) = gain (V(cp) - V(cn)), with its own branch current.
struct Vcvs {
    std::string name;
    int element;
    int a, b, cp, cn, branch;
    double gain;
    int pos[6]; // a-br b-br br-a br-b br-cp br-cn
};

// F: gain times the controlling branch current, from a through the source to b.
struct Cccs {
    std::string name;
    int element;
    int a, b, control; // control: the branch unknown of the controlling source
    double gain;
    int pos[2]; // a-control b-control
};

// H: V(a) - V(b) = transresistance times the controlling branch current.
struct Ccvs {
    std::string name;
    int element;
    int a, b, branch, control;
    double transresistance;
    int pos[5]; // a-br b-br br-a br-b br-control
};

struct IndependentSource {
    char type; // 'V' or 'I'
    std::string name;
    int element;
    int a, b;
    int branch; // V only
    double dc;
    Waveform wave;
    // A look-up aid, not state: where the last value of `wave` was found.
    mutable WaveformCursor cursor;
    std::complex<double> ac; // small-signal phasor
    int pos[4];              // V: a-br, b-br, br-a, br-b
    SourceLocation where;
};

// A location reserved by fdr_reserve_mat_loc, tied to the matrix: the row of
// the pin's node and the columns of the input quantity's binding, or the
// column of a pin's node.
struct JacobianLocation {
    int number;          // as the plug-in numbers it
    int pin;             // 0-based
    int input;           // 0-based among the inputs; -1 for a pin column
    int column_pin = -1; // 0-based pin whose node is the column, or -1
    int row = kGround;
    int ncols = 0; // 0 when the input is a constant
    int col[2] = {kGround, kGround};
    double sign[2] = {0.0, 0.0};
    int pos[2] = {-1, -1};
};

struct InputBindingResolved {
    int quantity; // index among the instance's quantities
    bool constant = false;
    double value = 0.0;
    int plus = kGround; // unknowns of V(a, b)
    int minus = kGround;
};

struct LoadedModel {
    std::unique_ptr<LoadedPlugin> plugin;
    ModelInterface interface;
};

struct PluginInstance {
    std::string name;
    int element;
    SourceLocation where;
    LoadedModel *model = nullptr;
    std::unique_ptr<InstanceRecords> records;
    std::vector<int> pin_node;                // circuit node id of each pin
    std::vector<int> pin_unknown;             // unknown of each pin's node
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
    // Which pins' flows and which locations' terms the evaluation handed
    // over: an unset flow would otherwise pass as 0.
    std::vector<unsigned char> flow_given;
    std::vector<unsigned char> term_given;
    // Models with charges: each pin's charge and the charge terms at the
    // reserved locations, from the last real-mode evaluation.
    bool has_charges = false;
    int first_charge = -1; // index of pin 1's charge in Circuit::model_charges
    std::vector<double> pin_charge;
    std::vector<double> charge_term;
};

// A pin charge that a transient integrates, as it does a capacitor's.
struct ModelCharge {
    int instance;
    int pin; // 0-based
};

// A node held at a value while an operating point is solved (.ic, .nodeset),
// as SPICE holds it: the row's node-voltage entries give way to a unit
// diagonal, or to a stiff one when branch currents enter the row.
struct NodeHold {
    int unknown;
    double value;
    int diagonal = -1;              // slot of (unknown, unknown)
    std::vector<int> voltage_slots; // the row's other node-voltage entries
    std::vector<int> current_slots; // the row's branch-current entries
};

// For each unknown's row, the capacitors whose currents enter it, in
// capacitor order: k where the current enters the node, ~k where it leaves.
struct CapacitorRows {
    std::vector<int> start; // one per row, and the end
    std::vector<int> entries;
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
    std::vector<Nature> node_nature;     // per node id
    std::vector<Unknown> unknowns;
    std::vector<ElementRef> elements; // in netlist order

    std::vector<Resistor> resistors;
    std::vector<Capacitor> capacitors;
    std::vector<Inductor> inductors;
    std::vector<Vccs> vccs;
    std::vector<Vcvs> vcvs;
    std::vector<Cccs> cccs;
    std::vector<Ccvs> ccvs;
    std::vector<IndependentSource> sources;
    std::vector<BehaviouralSource> behavioural;

    std::vector<NodeHold> initial_conditions; // .ic
    std::vector<NodeHold> nodesets;           // .nodeset
    // One-line notes for the user about the circuit as built (e.g. a
    // negative resistance), located; the CLI prints them.
    std::vector<std::string> notes;

    std::unique_ptr<NodeRecords> node_records;
    std::vector<int> pin_nodes; // ids of the nodes of plug-in pins, each once: the records plug-ins see
    std::vector<std::unique_ptr<PluginInstance>> instances;
    std::vector<EndComputed> end_computed;
    std::vector<ModelCharge> model_charges; // instances' pins in order, for models with charges
    std::vector<void *> allocations;        // vams_calloc blocks, freed with the circuit

    SparsePattern pattern;
    CapacitorRows capacitor_rows;
    // Off: every assembly stamps every element, every Newton iteration
    // factors and solves afresh and AC points iterate like DC ones; the
    // results are the same, only slower.
    bool shortcuts = true;

    bool model_errors_fatal = false; // .options modelerrors=fatal

    int size() const { return static_cast<int>(unknowns.size()); }
    // For messages: "node out", "current of V1".
    std::string label(int unknown) const;
    // The source of that name (case-insensitive), or null.
    IndependentSource *find_source(const std::string &name);
};

// Prefix "file:line:col: " when the location is known.
std::string located(const SourceLocation &where, const std::string &message);
// "file:line:col: NAME: message" for an element of the netlist.
Error element_error(const Element &e, const std::string &message);
// " (in the instance at deck.cir:12)" for an element inside a subcircuit,
// else empty: a definition's line alone does not say which instance.
std::string reached_through(const Element &e);

} // namespace ams

#endif
