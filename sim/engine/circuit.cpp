// Building a circuit from a netlist: element checks, nodes and unknowns,
// the built-in elements, plug-in instances and their elaboration, the
// topology checks, the held nodes and the matrix pattern.
#include "engine/circuit.h"
#include "engine/circuit_build.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

#include "common/name_index.h"
#include "common/prefetch.h"
#include "engine/circuit_notes.h"
#include "engine/circuit_pattern.h"
#include "engine/circuit_topology.h"
#include "engine/instance_binding.h"
#include "engine/node_table.h"
#include "engine/waveforms.h"
#include "engine/elaborate.h"
#include "netlist/lexer.h"
#include "netlist/temperature.h"

namespace ams {

Circuit::~Circuit()
{
    // Callbacks and records go before the plug-ins that own the code
    // (members are destroyed in reverse order, `models` last).
    end_computed.clear();
    // Member destructors run only after this body, so without the explicit clear the blocks below
    // would be freed while the instances still exist.
    instances.clear();
    // Every block listed here must come from the malloc family, because it is released with
    // std::free.
    for (void *block : allocations)
        std::free(block);
}

// The argument must be an index into the unknowns, so kGround has to be handled by the caller.
// What an unknown's `of` means depends on is_current: an element index for a branch current, a
// node id otherwise.
std::string Circuit::label(int unknown) const
{
    const Unknown &u = unknowns[static_cast<size_t>(unknown)];
    if (u.is_current)
        return "current of " + elements[static_cast<size_t>(u.of)].name;
    return "node " + node_names[static_cast<size_t>(u.of)];
}

// Returns null when no source has the name. The pointer refers into the sources vector, so it
// holds only as long as that vector is not resized.
IndependentSource *Circuit::find_source(const std::string &name)
{
    for (IndependentSource &s : sources)
        if (same_name(s.name, name))
            return &s;
    return nullptr;
}

std::string located(const SourceLocation &where, const std::string &message)
{
    // A line of zero or less marks a location that was never set; the message then goes out
    // without a prefix.
    if (where.line <= 0)
        return message;
    // A netlist built in code may have no file name.
    return (where.file.empty() ? "<netlist>" : "") + location_text(where) + ": " + message;
}

Error element_error(const Element &e, const std::string &message)
{
    return Error{located(e.where, e.name + ": " + message + reached_through(e))};
}

// The text starts with a space so that it can be appended directly to a message, and is empty for
// an element that records no instance location.
std::string reached_through(const Element &e)
{
    const SourceLocation &x = e.instance_where;
    if (x.line <= 0)
        return "";
    return " (in the instance at " + x.file.str() + ":" + std::to_string(x.line) + ")";
}

namespace {

std::string element_kind(char type)
{
    switch (type) {
    case 'R':
        return "resistor";
    case 'C':
        return "capacitor";
    case 'L':
        return "inductor";
    case 'V':
        return "voltage source";
    case 'I':
        return "current source";
    case 'G':
        return "VCCS";
    case 'E':
        return "VCVS";
    case 'F':
        return "CCCS";
    case 'H':
        return "CCVS";
    case 'B':
        return "behavioural source";
    case 'N':
        return "model instance";
    }
    return "element";
}

// Fills a Circuit in several passes over the netlist, because elements may refer to nodes and
// branches defined later in the deck. It keeps references to the netlist and circuit and pointers
// to netlist elements, so both must outlive it and the element list must not change meanwhile. A
// failed step returns at once and leaves the circuit partly filled.
class Builder {
public:
    Builder(const Netlist &netlist, const std::vector<std::string> &search_path, Circuit &c)
        : nl_(netlist), c_(c), nodes_(c), binder_(c, search_path)
    {
    }

    Status build()
    {
        c_.title = nl_.title;
        c_.model_errors_fatal = nl_.options.model_errors_fatal;
        const std::vector<Element> &all = nl_.elements;
        NameIndex names;
        names.reserve(all.size());
        // All elements are checked before any is used: the later passes index node lists, read
        // waveforms and divide by resistances on the strength of these checks.
        for (size_t k = 0; k < all.size(); ++k) {
            if (k + kLookAhead < all.size())
                names.prefetch(all[k + kLookAhead].name);
            if (Status s = check_element(static_cast<int>(k), names); !s)
                return s;
        }
        nodes_.reserve(all.size() / 2);
        for (size_t k = 0; k < all.size(); ++k) {
            // Two stages of fetching: the array of node names is requested 32 elements ahead, so
            // that it is likely in cache when the names in it are read 16 elements ahead to fetch
            // their table slots.
            if (k + 2 * kLookAhead < all.size())
                prefetch_line(all[k + 2 * kLookAhead].nodes.data());
            if (k + kLookAhead < all.size())
                for (const std::string &node : all[k + kLookAhead].nodes)
                    nodes_.prefetch(node);
            if (Status s = register_nodes(all[k]); !s)
                return s;
        }
        // Every node named in the netlist is registered by now, so these nodes get the lowest
        // unknowns and the branch currents that add_element creates follow them.
        number_unknowns();
        reserve_elements();
        for (const Element &e : nl_.elements)
            if (Status s = add_element(e); !s)
                return s;
        // Controls and behavioural expressions wait until every element is added, since only then
        // does each branch current have its unknown.
        if (Status s = resolve_controls(); !s)
            return s;
        if (Status s = compile_behavioural_sources(); !s)
            return s;

        c_.node_records = std::make_unique<NodeRecords>(c_.node_names.size());
        binder_.make_records();
        for (size_t i = 0; i < c_.instances.size(); ++i)
            if (Status s = elaborate_instance(c_, static_cast<int>(i)); !s)
                return s;
        list_pin_nodes();
        if (Status s = check_bound_nodes(nl_, nodes_); !s)
            return s;
        if (Status s = check_dc_paths(nl_, c_, nodes_); !s)
            return s;
        if (Status s = check_pin_natures(c_); !s)
            return s;
        assign_natures(nl_, c_, nodes_);
        if (Status s = hold_nodes(nl_.initial_conditions, ".ic", c_.initial_conditions); !s)
            return s;
        if (Status s = hold_nodes(nl_.nodesets, ".nodeset", c_.nodesets); !s)
            return s;
        // Reads the .ic holds, so it must follow the first hold_nodes call.
        uic_from_node_values();
        c_.notes = circuit_notes(c_);
        build_pattern(c_);
        return ok_status();
    }

private:
    // How many elements ahead the name checks fetch their table slots: a
    // large deck's tables miss the cache, and this many misses overlap.
    static constexpr size_t kLookAhead = 16;

    Status check_element(int position, NameIndex &names)
    {
        const Element &e = nl_.elements[static_cast<size_t>(position)];
        if (e.name.empty())
            return Error{located(e.where, "element without a name")};
        // The test for 0 is needed separately, because strchr also finds the terminating null of
        // its string and would accept an unset type.
        if (e.type == 0 || std::strchr("RCLVIGEFHNB", e.type) == nullptr)
            return element_error(e, "unknown element type");
        const auto name_of = [&](int k) -> std::string_view { return nl_.elements[static_cast<size_t>(k)].name; };
        // A returned position other than this element's own means that an earlier element already
        // holds the name. The table is given positions, and name_of leads from a position back to
        // the name.
        if (names.insert(e.name, position, name_of) != position)
            return element_error(e, "element name used twice");
        // G and E have an output pair and a controlling pair. Model instances are exempt here,
        // since their pin count is known only once the model is found in register_nodes.
        const size_t want = e.type == 'G' || e.type == 'E' ? 4 : 2;
        if (e.type != 'N' && e.nodes.size() != want)
            return element_error(e, "a " + element_kind(e.type) + " takes " + std::to_string(want) + " nodes, got " +
                                        std::to_string(e.nodes.size()));
        if ((e.type == 'F' || e.type == 'H') && e.control->empty())
            return element_error(e, "no controlling voltage source given");
        if (!std::isfinite(e.value))
            return element_error(e, "value must be a finite number");
        if (e.type == 'R' && e.value == 0.0)
            return element_error(e, "resistance must be nonzero");
        // A temperature coefficient can bring a nonzero nominal value to zero, and add_element
        // stores the reciprocal of this very result as the conductance.
        if (e.type == 'R' && !(std::isfinite(resistance_at(e, nl_.options)) && resistance_at(e, nl_.options) != 0.0))
            return element_error(e, "resistance at the circuit temperature (TC1=, TC2=) is zero or not a "
                                    "finite number");
        if (e.has_ic && !std::isfinite(e.ic))
            return element_error(e, "IC must be a finite number");
        if (e.type == 'V' || e.type == 'I') {
            // Magnitude and phase are looked at only if an AC part was given; add_element uses
            // zero for the others.
            if (e.has_ac && !(std::isfinite(e.ac_mag) && std::isfinite(e.ac_phase_deg)))
                return element_error(e, "AC magnitude and phase must be finite numbers");
            const std::string problem = waveform_problem(*e.wave);
            if (!problem.empty())
                return element_error(e, problem);
        }
        return ok_status();
    }

    // Gives ids to every node an element names and records its first two. Must run once per
    // element in netlist order, because add_element later fetches the recorded pair by the
    // element's position.
    Status register_nodes(const Element &e)
    {
        if (e.type == 'N') {
            auto m = binder_.model(e);
            if (!m)
                return m.error();
            const size_t pins = (*m)->interface.pins.size();
            if (e.nodes.size() != pins)
                return element_error(e, "model " + (*m)->plugin->model() + " has " + std::to_string(pins) +
                                            " pins, got " + std::to_string(e.nodes.size()) + " nodes");
            for (const InputBinding &b : e.plugin->inputs) {
                if (b.constant)
                    continue;
                if (b.node_plus.empty())
                    return element_error(e, "input '" + b.quantity + "' is bound to V() without a node");
                // Nodes that appear only in an input binding get an id but are not marked as
                // terminals, so .ic and .nodeset reject them as unknown and check_bound_nodes can
                // look at them later.
                nodes_.add(b.node_plus, e.where);
                if (!b.node_minus.empty())
                    nodes_.add(b.node_minus, e.where);
            }
        }
        // Elements with fewer than two nodes keep id 0, ground, for the missing ends.
        int ends[2] = {0, 0};
        for (size_t k = 0; k < e.nodes.size(); ++k) {
            const int id = nodes_.add(e.nodes[k], e.where);
            nodes_.mark_terminal(id);
            if (k < 2)
                ends[k] = id;
        }
        nodes_.add_ends(ends[0], ends[1]);
        return ok_status();
    }

    void number_unknowns()
    {
        c_.node_unknown.assign(c_.node_names.size(), kGround);
        // Id 0 is ground and keeps kGround, having no equation of its own. Starting from an empty
        // list, ids 1 and 2 get unknowns 0 and 1, and the first branch current gets 2.
        for (size_t id = 1; id < c_.node_names.size(); ++id) {
            c_.node_unknown[id] = static_cast<int>(c_.unknowns.size());
            c_.unknowns.push_back(Unknown{false, static_cast<int>(id)});
        }
    }

    // Room for every element up front: a large deck's lists grow without
    // copies.
    void reserve_elements()
    {
        size_t count[128] = {};
        // The mask keeps the index inside the 128 counters whatever the character.
        for (const Element &e : nl_.elements)
            ++count[static_cast<unsigned char>(e.type) & 127];
        auto of = [&](char type) { return count[static_cast<unsigned char>(type)]; };
        c_.elements.reserve(nl_.elements.size());
        c_.resistors.reserve(of('R'));
        c_.capacitors.reserve(of('C'));
        c_.inductors.reserve(of('L'));
        c_.vccs.reserve(of('G'));
        c_.vcvs.reserve(of('E'));
        c_.cccs.reserve(of('F'));
        c_.ccvs.reserve(of('H'));
        c_.sources.reserve(of('V') + of('I'));
        // An upper bound: a B element needs a branch only when it is a voltage source, but all of
        // them are counted.
        c_.unknowns.reserve(c_.unknowns.size() + of('L') + of('E') + of('H') + of('V') + of('B'));
    }

    // The branch current of the element just added. voltage_defining: a V,
    // E or H, whose current may control an F or H.
    int new_branch(const std::string &name, bool voltage_defining = true)
    {
        // Takes the last entry of the element list as the owner, so add_element must push the
        // ElementRef before asking for a branch.
        c_.unknowns.push_back(Unknown{true, static_cast<int>(c_.elements.size()) - 1});
        const int branch = static_cast<int>(c_.unknowns.size()) - 1;
        // An inductor passes false: its current is an unknown like the others, but an F or H that
        // names the inductor fails in resolve_controls.
        if (voltage_defining)
            controls_.emplace(lower_case(name), branch);
        return branch;
    }

    // Adds the element to the list of its type, with its ends turned into unknowns. References to
    // other elements stay open here and are filled in by the passes that follow.
    Status add_element(const Element &e)
    {
        const int id = static_cast<int>(c_.elements.size());
        c_.elements.push_back(ElementRef{e.type, e.name, e.value, e.where});
        auto node = [&](size_t k) { return nodes_.unknown(e.nodes[k]); };
        // The ends come from register_nodes without another name lookup; only the controlling pair
        // of G and E is looked up by name.
        const std::array<int, 2> &ends = nodes_.ends(static_cast<size_t>(id));
        const int a = e.nodes.size() > 0 ? c_.node_unknown[static_cast<size_t>(ends[0])] : kGround;
        const int b = e.nodes.size() > 1 ? c_.node_unknown[static_cast<size_t>(ends[1])] : kGround;
        switch (e.type) {
        case 'R':
            // Stores a conductance: 1 kOhm becomes 0.001. check_element has ruled out a zero or
            // non-finite resistance.
            c_.resistors.push_back(Resistor{id, a, b, 1.0 / resistance_at(e, nl_.options), {}});
            break;
        case 'C':
            // The 0.0 for a capacitor without an IC is provisional; uic_from_node_values replaces
            // it. An inductor without one does keep zero current.
            c_.capacitors.push_back(Capacitor{id, a, b, e.value, e.has_ic, e.has_ic ? e.ic : 0.0, {}});
            break;
        case 'L':
            c_.inductors.push_back(
                Inductor{e.name, id, a, b, new_branch(e.name, false), e.value, e.has_ic ? e.ic : 0.0, {}});
            break;
        case 'G':
            c_.vccs.push_back(Vccs{e.name, id, a, b, node(2), node(3), e.value, {}});
            break;
        case 'E':
            c_.vcvs.push_back(Vcvs{e.name, id, a, b, node(2), node(3), new_branch(e.name), e.value, {}});
            break;
        case 'F':
            // The control is set to kGround until resolve_controls finds the branch. The element
            // is remembered in the same step, so that the two lists stay in the same order.
            c_.cccs.push_back(Cccs{e.name, id, a, b, kGround, e.value, {}});
            controlled_.push_back(&e);
            break;
        case 'H':
            c_.ccvs.push_back(Ccvs{e.name, id, a, b, new_branch(e.name), kGround, e.value, {}});
            controlled_.push_back(&e);
            break;
        case 'V':
        case 'I': {
            IndependentSource s;
            s.type = e.type;
            s.name = e.name;
            s.element = id;
            s.a = a;
            s.b = b;
            s.branch = e.type == 'V' ? new_branch(e.name) : kGround;
            // Without an explicit DC value the source takes its waveform's value at time zero,
            // under default transient timing.
            s.dc = e.dc_given ? e.value : waveform_value(*e.wave, e.value, 0.0, TranTiming{});
            s.wave = *e.wave;
            // The phase is in degrees: magnitude 2 at 90 degrees becomes 2j, up to rounding.
            s.ac = e.has_ac ? std::polar(e.ac_mag, e.ac_phase_deg * (3.14159265358979323846 / 180.0))
                            : std::complex<double>(0.0);
            s.where = e.where;
            c_.sources.push_back(s);
            break;
        }
        case 'B': {
            // Only the ends, branch and element index are set here, as compile_behavioural expects
            // from its caller. Both lists grow together, so index k means the same source in each.
            BehaviouralSource src;
            src.element = id;
            src.a = a;
            src.b = b;
            src.branch = e.behavioural->voltage ? new_branch(e.name) : kGround;
            c_.behavioural.push_back(std::move(src));
            behavioural_.push_back(&e);
            break;
        }
        case 'N':
            return binder_.add(e, id, nodes_);
        }
        return ok_status();
    }

    // F and H take the branch current of a voltage source (V, or the
    // voltage-defining E and H), wherever in the deck it is defined.
    Status resolve_controls()
    {
        // The list of controlled elements mixes both types, while the circuit keeps them apart, so
        // each type has its own counter. F1, H1, F2 in the deck fill cccs[0], ccvs[0] and cccs[1].
        size_t f = 0, h = 0;
        for (const Element *e : controlled_) {
            auto it = controls_.find(lower_case(*e->control));
            if (it == controls_.end())
                return element_error(*e, "unknown controlling voltage source '" + *e->control + "'");
            if (e->type == 'F')
                c_.cccs[f++].control = it->second;
            else
                c_.ccvs[h++].control = it->second;
        }
        return ok_status();
    }

    // Behavioural sources read any node and any branch current, wherever
    // in the deck its element is.
    Status compile_behavioural_sources()
    {
        if (behavioural_.empty())
            return ok_status();
        BehaviouralTargets targets;
        targets.nodes = &nodes_;
        targets.node_unknown = &c_.node_unknown;
        // Unlike the controls for F and H, this map takes in every branch current, those of
        // inductors included.
        for (size_t u = 0; u < c_.unknowns.size(); ++u)
            if (c_.unknowns[u].is_current)
                targets.branch_of.emplace(lower_case(c_.elements[static_cast<size_t>(c_.unknowns[u].of)].name),
                                          static_cast<int>(u));
        for (const ElementRef &r : c_.elements)
            targets.type_of.emplace(lower_case(r.name), r.type);
        for (size_t k = 0; k < behavioural_.size(); ++k)
            if (Status s = compile_behavioural(*behavioural_[k], targets, nl_.options.temp, c_.behavioural[k]); !s)
                return s;
        return ok_status();
    }

    // Later values for a node replace earlier ones, as SPICE reads them.
    Status hold_nodes(const std::vector<NodeValue> &values, const char *command, std::vector<NodeHold> &out)
    {
        // Maps an unknown to its position in `out`. For V(a)=1 V(b)=2 V(a)=3 the result is a=3,
        // b=2: the later value wins but the first mention sets the place.
        std::map<int, size_t> seen;
        for (const NodeValue &v : values) {
            const int id = nodes_.find(v.node);
            // A node must be a terminal of some element; a name known only from an input binding
            // is refused like one that does not exist.
            if (id < 0 || !nodes_.is_terminal(id))
                return Error{located(v.where, command + std::string(": unknown node '") + lower_case(v.node) + "'")};
            // Ground has to be refused before the lookup below, which would yield kGround, not an
            // index of an unknown.
            if (id == 0)
                return Error{located(v.where, command + std::string(": ground cannot be given a value"))};
            if (!std::isfinite(v.value))
                return Error{located(v.where, command + std::string(": value must be a finite number"))};
            const int unknown = c_.node_unknown[static_cast<size_t>(id)];
            if (auto it = seen.find(unknown); it != seen.end()) {
                out[it->second].value = v.value;
                continue;
            }
            seen.emplace(unknown, out.size());
            NodeHold hold;
            hold.unknown = unknown;
            hold.value = v.value;
            out.push_back(hold);
        }
        return ok_status();
    }

    // Collects the nodes at instance pins, each once and in order of first appearance, however
    // many pins share it. Ground is listed too if a pin is tied to it.
    void list_pin_nodes()
    {
        std::vector<bool> listed(c_.node_names.size(), false);
        for (const auto &pi : c_.instances)
            for (int id : pi->pin_node)
                if (!listed[static_cast<size_t>(id)]) {
                    listed[static_cast<size_t>(id)] = true;
                    c_.pin_nodes.push_back(id);
                }
    }

    // With uic a capacitor without an IC of its own starts from the .ic
    // values of its nodes, a node without one counting as 0, as in SPICE.
    void uic_from_node_values()
    {
        // One slot per unknown, branch currents included, so that a hold's unknown can index it
        // directly.
        std::vector<double> value(static_cast<size_t>(c_.size()), 0.0);
        for (const NodeHold &h : c_.initial_conditions)
            value[static_cast<size_t>(h.unknown)] = h.value;
        auto at = [&](int u) { return u == kGround ? 0.0 : value[static_cast<size_t>(u)]; };
        for (Capacitor &cap : c_.capacitors)
            if (!cap.has_ic)
                cap.ic = at(cap.a) - at(cap.b);
    }

    const Netlist &nl_;
    Circuit &c_;
    NodeTable nodes_;
    InstanceBinder binder_;
    std::map<std::string, int> controls_;      // lower-case V, E, H name -> branch unknown
    std::vector<const Element *> controlled_;  // F and H, in netlist order
    std::vector<const Element *> behavioural_; // B, in netlist order
};

} // namespace

// Needs the full definition of Circuit, as deleting an incomplete type would not run the
// destructor that releases the blocks.
void CircuitDeleter::operator()(Circuit *c) const { delete c; }

const std::vector<std::string> &build_notes(const Circuit &circuit) { return circuit.notes; }

// The circuit sits on the heap from the start, so references taken to it while building stay good
// when the pointer is handed to the caller. On an error the pointer destroys the partly built
// circuit, and the caller gets only the message.
Expected<CircuitPtr> build_circuit(const Netlist &netlist, const std::vector<std::string> &search_path)
{
    CircuitPtr c(new Circuit);
    Builder builder(netlist, search_path, *c);
    if (Status s = builder.build(); !s)
        return s.error();
    return c;
}

} // namespace ams
