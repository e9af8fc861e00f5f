/*
 * Collects the flattened elements and, once the whole deck has been read, turns names written
 * ahead of their targets into entries of the netlist. While reading, elements join the list one at
 * a time, the name index maps each name to its position, and references wait in pending lists.
 * finish() then resolves sources and controls, after them nodes and signals, stops at the first
 * error and moves the netlist out, which uses the builder up. Pending entries address netlist
 * records by index, so those records must keep their order until then.
 */
#include "netlist/netlist_builder.h"

#include <algorithm>
#include <cstring>

namespace ams {

// Asking, looking up and printing a node go through this same mapping, so V(Out,gnd) is checked
// and named as V(out,0).
std::string node_key(const std::string &written)
{
    if (same_name(written, "gnd"))
        return "0";
    return lower_case(written);
}

Status NetlistBuilder::add_element(Element &&e, const Token &name)
{
    // Tested before the push, so a refused element never enters the list. commit_last tests again
    // because NewElement reaches it without passing here.
    if (netlist_.elements.size() >= max_elements_)
        return error_at(name, "the deck expands to more than " + std::to_string(max_elements_) + " elements");
    netlist_.elements.push_back(std::move(e));
    return commit_last(name);
}

Status NetlistBuilder::commit_last(const Token &name)
{
    std::vector<Element> &all = netlist_.elements;
    const int position = static_cast<int>(all.size()) - 1;
    // The new element is already counted, hence > and not >=: with a limit of 3 the third element
    // gives size 3 and stays, the fourth gives 4 and is dropped.
    if (all.size() > max_elements_) {
        all.pop_back();
        return error_at(name, "the deck expands to more than " + std::to_string(max_elements_) + " elements");
    }
    // An answer other than the new position means an earlier element holds the name. The name is
    // read from the list itself, so the insertion runs while the element is in its place.
    if (element_index_.insert(all.back().name, position, [&](int k) -> std::string_view { return all[k].name; }) !=
        position) {
        // The index kept the earlier element's position, so dropping the last one puts list and
        // index back in step.
        all.pop_back();
        return error_at(name, "duplicate element name");
    }
    return ok_status();
}

void NetlistBuilder::note_once(const std::string &key, const SourceLocation &where, const std::string &message)
{
    // The insertion tells whether the key is new, so the place reported is that of its first
    // occurrence.
    if (noted_.insert(key).second)
        netlist_.notes.push_back(note_at(where, message));
}

const Element *NetlistBuilder::find(const std::string &name) const
{
    // The result points into the element list and lasts only until that list grows; the resolving
    // steps use it after reading is over.
    const std::vector<Element> &all = netlist_.elements;
    const int k = element_index_.find(name, [&](int i) -> std::string_view { return all[i].name; });
    return k == NameIndex::kNone ? nullptr : &all[static_cast<size_t>(k)];
}

Expected<Netlist> NetlistBuilder::finish()
{
    Status s = resolve_sweeps_and_controls();
    if (!s)
        return s.error();
    s = resolve_nodes_and_signals();
    if (!s)
        return s.error();
    return std::move(netlist_);
}

// Names are stored with the element's own spelling, so a sweep of v1 and
// the source V1 meet.
Status NetlistBuilder::resolve_sweeps_and_controls()
{
    for (const SweptSource &swept : dc_sources_) {
        const Element *e = find(swept.token.text);
        if (!e)
            return error_at(swept.token, "unknown source in .dc");
        if (e->type != 'V' && e->type != 'I')
            return error_at(swept.token, ".dc sweeps a V or I source");
        Analysis &a = netlist_.analyses[swept.analysis];
        (swept.outer ? a.dc_source2 : a.dc_source) = e->name;
    }
    // c.element was taken as the list size when the control was added. With 5 elements present it
    // is 5, the place of the next one, so add_control has to run before the controlled element
    // joins the list.
    for (const Control &c : controls_) {
        const Element *e = find(c.flat_name);
        if (!e)
            return error_at(c.token, "unknown controlling source");
        // The sources whose branch current is an unknown of the system.
        if (e->type != 'V' && e->type != 'E' && e->type != 'H')
            return error_at(c.token, "the controlling source must be a V, E or H source");
        *netlist_.elements[c.element].control = e->name;
    }
    return ok_status();
}

namespace {

// Which of the nodes named by .ic, .nodeset and .print an element has: one
// pass over the elements' nodes against the few names asked.
class AskedNodes {
    struct NameOf {
        const std::vector<std::string> *names;
        std::string_view operator()(int k) const { return (*names)[static_cast<size_t>(k)]; }
    };
    NameOf name_of() const { return NameOf{&asked_}; }

public:
    void ask(const std::string &key)
    {
        const int next = static_cast<int>(asked_.size());
        // A name asked twice gets its earlier position back and adds nothing, so asked_ and found_
        // stay the same length and share their indices.
        if (index_.insert(key, next, name_of()) == next) {
            asked_.push_back(key);
            // Ground needs no element to prove it: it counts as found from the start and does not
            // prolong the scan.
            found_.push_back(key == "0");
        }
    }
    void look_through(const std::vector<Element> &elements)
    {
        // Counts the names still open: asking 0, in and out gives 2, as ground is found already.
        size_t missing = static_cast<size_t>(std::count(found_.begin(), found_.end(), false));
        // The test of found_ keeps a node shared by several elements from being counted off twice,
        // which would end the scan too early.
        auto mark = [&](const std::string &node) {
            const int k = index_.find(node, name_of());
            if (k != NameIndex::kNone && !found_[static_cast<size_t>(k)]) {
                found_[static_cast<size_t>(k)] = true;
                --missing;
            }
        };
        // Until every name asked is found: a .print of a few nodes reads
        // few elements of a large deck.
        for (const Element &e : elements) {
            if (missing == 0)
                return;
            for (const std::string &n : e.nodes)
                mark(n);
            for (const InputBinding &b : e.plugin->inputs) {
                mark(b.node_plus);
                if (!b.node_minus.empty())
                    mark(b.node_minus);
            }
        }
    }
    bool found(const std::string &key) const
    {
        // A name that was never asked is reported as not found too, so all asking must come before
        // the scan.
        const int k = index_.find(key, name_of());
        return k != NameIndex::kNone && found_[static_cast<size_t>(k)];
    }

private:
    std::vector<std::string> asked_;
    std::vector<bool> found_;
    NameIndex index_;
};

} // namespace

Status NetlistBuilder::resolve_nodes_and_signals()
{
    AskedNodes nodes;
    for (const Token &t : node_values_)
        nodes.ask(node_key(t.text));
    // Only 'v' signals refer to nodes. The other kinds are checked against the element list in
    // signal_name, or through the inputs of their expression.
    auto ask = [&](const PendingSignal &p) {
        if (p.kind == 'v')
            for (const Token &t : p.refs)
                nodes.ask(node_key(t.text));
    };
    for (const PendingSignal &p : signals_)
        ask(p);
    for (const PendingMeasurement &m : measurements_)
        for (const PendingSignal &p : m.signals)
            ask(p);
    for (const std::vector<PendingSignal> &inputs : computed_inputs_)
        for (const PendingSignal &p : inputs)
            ask(p);
    nodes.look_through(netlist_.elements);
    // Holds a reference to the local `nodes`, so it is good only within this call.
    const NodeKnown known = [&nodes](const std::string &key) { return nodes.found(key); };
    for (const Token &t : node_values_)
        if (!nodes.found(node_key(t.text)))
            return error_at(t, "unknown node");
    std::set<std::string> seen;
    for (const PendingSignal &p : signals_) {
        Expected<std::string> name = signal_name(p, known);
        if (!name)
            return name.error();
        // Resolved names are compared, not the written ones: V(OUT) and v(out) both become V(out)
        // and give one output, at the place of the first.
        if (seen.insert(*name).second)
            netlist_.outputs.push_back(*name);
    }
    if (Status s = resolve_computed_outputs(known); !s)
        return s;
    for (const PendingMeasurement &m : measurements_) {
        Measurement &made = netlist_.measurements[m.index];
        for (size_t k = 0; k < m.signals.size(); ++k) {
            Expected<std::string> name = signal_name(m.signals[k], known);
            if (!name)
                return name.error();
            // add_measurement sized made.signals to the number of pending signals, so k is in
            // range.
            made.signals[k].name = *name;
        }
        // A missing analysis gives a note, not an error, and only after the signals were checked:
        // an unknown node is refused even in a measurement that will not be made.
        const bool runs = std::any_of(netlist_.analyses.begin(), netlist_.analyses.end(),
                                      [&](const Analysis &a) { return a.kind == made.analysis; });
        if (!runs) {
            const char *kind = made.analysis == Analysis::Kind::Tran ? ".tran"
                               : made.analysis == Analysis::Kind::Ac ? ".ac"
                                                                     : ".dc";
            netlist_.notes.push_back(note_at(made.where, "measurement " + made.name + " is not made: the deck has no " +
                                                             kind + " analysis"));
        }
    }
    return ok_status();
}

Expected<std::string> NetlistBuilder::signal_name(const PendingSignal &p, const NodeKnown &known) const
{
    // The name of an expression is final already; the signals inside it are checked by
    // resolve_computed_outputs.
    if (p.kind == 'e')
        return p.member;
    if (p.kind == 'v') {
        std::string name = "V(";
        for (size_t k = 0; k < p.refs.size(); ++k) {
            const std::string node = node_key(p.refs[k].text);
            if (!known(node))
                return error_at(p.refs[k], "unknown node");
            name += (k ? "," : "") + node;
        }
        return name + ")";
    }
    const Element *e = find(p.kind == 'i' ? p.refs[0].text : p.instance);
    // Zero stands for no such element. It must be tested apart, since strchr finds the terminating
    // zero of its string and would take it for a match.
    const char type = e ? e->type : 0;
    const bool branch = type != 0 && (std::strchr("VEHL", type) != nullptr || (type == 'B' && e->behavioural->voltage));
    const bool fits = p.kind == 'i' ? branch : type == 'N';
    if (!fits)
        return error_at(p.refs[0], p.kind == 'i' ? "I() takes a V, E, H or B V= source or an inductor"
                                                 : "no plug-in instance of that name");
    return p.kind == 'i'   ? "I(" + e->name + ")"
           : p.kind == 'q' ? e->name + "." + p.member
                           : e->name + ".flow(" + p.member + ")";
}

// An AC analysis's signals are complex, and an expression of them is not
// what ngspice prints there (the linearised expression at the operating
// point), so a deck with .ac prints no par().
Status NetlistBuilder::resolve_computed_outputs(const NodeKnown &known)
{
    // computed_inputs_[c] belongs to computed_outputs[c]. The .ac test sits inside the loop, so a
    // deck without par() may have an .ac.
    for (size_t c = 0; c < netlist_.computed_outputs.size(); ++c) {
        ComputedOutput &out = netlist_.computed_outputs[c];
        for (const Analysis &a : netlist_.analyses)
            if (a.kind == Analysis::Kind::Ac)
                return Error{location_text(out.where) + ": error: " + out.name +
                             ": .print takes par() in op, dc and tran analyses; this deck has an .ac, "
                             "whose signals are complex"};
        for (const PendingSignal &p : computed_inputs_[c]) {
            Expected<std::string> name = signal_name(p, known);
            if (!name)
                return name.error();
            out.inputs.push_back(*name);
        }
    }
    return ok_status();
}

void NetlistBuilder::add_computed_output(ComputedOutput c, std::vector<PendingSignal> inputs)
{
    // The name is copied before `c` is moved from on the next line. Queued among the plain
    // signals, the expression keeps its place in the output order.
    signals_.push_back(PendingSignal{'e', {}, "", c.name});
    netlist_.computed_outputs.push_back(std::move(c));
    computed_inputs_.push_back(std::move(inputs));
}

Status NetlistBuilder::add_measurement(Measurement m, std::vector<PendingSignal> signals, const Token &name)
{
    // Refused before anything is stored, so a duplicate leaves both measurement lists as they
    // were.
    if (!measurement_names_.insert(lower_case(m.name)).second)
        return error_at(name, "duplicate measurement name");
    // The count is needed before `signals` is moved away, and the index on the next line before
    // the measurement is appended: the first one gets 0.
    m.signals.resize(signals.size());
    measurements_.push_back({netlist_.measurements.size(), std::move(signals)});
    netlist_.measurements.push_back(std::move(m));
    return ok_status();
}

} // namespace ams
