// Behavioural sources in the circuit: the expression compiled to a tape
// whose inputs are unknowns (and time, temperature), stamped as its Newton
// linearisation in real mode and as its partials at the operating point in
// AC.
#ifndef AMS_SIM_BEHAVIOURAL_SOURCE_H
#define AMS_SIM_BEHAVIOURAL_SOURCE_H

#include <complex>
#include <map>
#include <string>
#include <vector>

#include "common/expected.h"
#include "netlist/netlist.h"
#include "symbolic/tape.h"

namespace ams {

class Circuit;
class NodeTable;
class SparsePattern;
template <class T>
class Stamper;

struct BehaviouralSource {
    std::string name;
    int element = 0;
    bool voltage = false;
    int a = -1, b = -1;  // unknowns of n+ and n- (kGround for ground)
    int branch = -1;     // voltage: the branch current's unknown
    Behavioural source;  // as read, for messages and diagnosis
    symbolic::Tape tape; // one output; inputs: the unknowns read, then time, temper, grounds
    std::vector<int> input_unknown;
    std::vector<int> signal_input; // signal k -> its position among the tape's inputs
    int time_input = -1, temper_input = -1;
    double temper = 27.0;
    std::vector<int> partial_unknown;     // column of each partial
    std::vector<int> pos_plus, pos_minus; // current: rows a and b; voltage: pos_plus the branch row
    int pos[4] = {-1, -1, -1, -1};        // voltage: a-br b-br br-a br-b
    std::vector<double> inputs, partials; // scratch of one evaluation
    double value = 0.0;
    std::vector<double> op_partials; // at the last converged real point, for AC
    std::vector<double> corners;     // times, ascending, where a piece of a time-only argument ends
};

// Unknowns of the things a behavioural source can read, by flat name.
struct BehaviouralTargets {
    const NodeTable *nodes = nullptr;
    const std::vector<int> *node_unknown = nullptr;
    std::map<std::string, int> branch_of; // lower-case element name -> branch unknown
    std::map<std::string, char> type_of;  // lower-case element name -> type, for "no branch" messages
};

// The source for element `e` (its a, b, branch and element set by the caller).
Status compile_behavioural(const Element &e, const BehaviouralTargets &targets, double temper, BehaviouralSource &out);

void add_behavioural_slots(const Circuit &c, SparsePattern &p);
void locate_behavioural_slots(Circuit &c, const SparsePattern &p);

// time: the point's time (0 outside a transient); point_label: where the
// run is, for messages.
Status stamp_behavioural_real(Circuit &c, double time, const std::vector<double> &x, Stamper<double> &s,
                              const std::string &point_label);
void stamp_behavioural_ac(const Circuit &c, Stamper<std::complex<double>> &s);
// Keeps the partials at a converged point for AC.
Status settle_behavioural(Circuit &c, const std::vector<double> &x, const std::string &point_label);

// Whether element e's expression reads the voltage of one of its own nodes.
bool reads_own_nodes(const Element &e);

} // namespace ams

#endif
