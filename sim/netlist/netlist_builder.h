// The netlist as the reader assembles it: elements checked for duplicate
// names, notes kept once, and the references a deck may write before their
// target (.dc sources, F/H controls, .ic/.nodeset nodes, .print signals)
// resolved when the whole deck is read.
#ifndef AMS_SIM_NETLIST_NETLIST_BUILDER_H
#define AMS_SIM_NETLIST_NETLIST_BUILDER_H

#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/expected.h"
#include "common/name_index.h"
#include "netlist/lexer.h"
#include "netlist/netlist.h"

namespace ams {

// A .print/.save signal as written.
struct PendingSignal {
    char kind;               // 'v' node voltage, 'i' branch current, 'q' quantity, 'f' pin flow,
                             // 'e' an expression of other signals (member: its name)
    std::vector<Token> refs; // v: one or two nodes; i: the element; q, f: the signal token
    std::string instance;    // q, f: as written
    std::string member;      // q: quantity, f: pin (lower-case)
};

class NetlistBuilder {
public:
    // A flattened deck beyond this many elements more than its files write
    // out is refused rather than exhausting memory: subcircuits can multiply
    // a small deck without bound, while written lines cost only their text's
    // worth.
    static constexpr size_t kMaxElements = 1000000;
    // The deck's files hold `statements` lines, any of which may be an element.
    void allow_written(size_t statements) { max_elements_ = kMaxElements + statements; }
    size_t max_elements() const { return max_elements_; }

    Netlist &netlist() { return netlist_; }

    // Room for about `count` elements, the list and its name index.
    void reserve(size_t count)
    {
        netlist_.elements.reserve(count);
        element_index_.reserve(count);
    }

    Status add_element(Element &&e, const Token &name);
    // An element of this name is soon to come (see NameIndex::prefetch).
    void prefetch_element_name(std::string_view name) const { element_index_.prefetch(name); }
    // The element a line is being read into, made in place at the end of
    // the list (no copy of a large struct per line): committed, it is
    // checked like one added; otherwise it is dropped.
    class NewElement {
    public:
        explicit NewElement(NetlistBuilder &out) : out_(out), e_(out.netlist_.elements.emplace_back()) {}
        ~NewElement()
        {
            if (!committed_)
                out_.netlist_.elements.pop_back();
        }
        NewElement(const NewElement &) = delete;
        NewElement &operator=(const NewElement &) = delete;
        Element &operator*() { return e_; }
        Element *operator->() { return &e_; }
        Status commit(const Token &name)
        {
            committed_ = true;
            return out_.commit_last(name);
        }

    private:
        NetlistBuilder &out_;
        Element &e_;
        bool committed_ = false;
    };
    void add_dc_source(const Token &source, size_t analysis, bool outer)
    {
        dc_sources_.push_back({source, analysis, outer});
    }
    void add_control(const Token &control, const std::string &flat_name)
    {
        controls_.push_back({control, flat_name, netlist_.elements.size()});
    }
    void add_node_value(const Token &node) { node_values_.push_back(node); }
    void add_signal(PendingSignal s) { signals_.push_back(std::move(s)); }
    // A par() output: `c` with its inputs named once the deck is read.
    void add_computed_output(ComputedOutput c, std::vector<PendingSignal> inputs);
    // The parameters in scope at the .print line being read, for its par().
    void set_print_parameters(std::map<std::string, double> values) { print_parameters_ = std::move(values); }
    const std::map<std::string, double> &print_parameters() const { return print_parameters_; }
    // A measurement whose signals are named once the deck is read: the
    // k-th pending signal becomes m.signals[k].
    Status add_measurement(Measurement m, std::vector<PendingSignal> signals, const Token &name);
    // A note shown once however often `key` comes up.
    void note_once(const std::string &key, const SourceLocation &where, const std::string &message);

    // Resolves the references and hands the netlist over.
    Expected<Netlist> finish();

private:
    size_t max_elements_ = kMaxElements;
    struct SweptSource {
        Token token;
        size_t analysis;
        bool outer; // the second source of a nested sweep
    };
    struct Control {
        Token token;
        std::string flat_name;
        size_t element; // index the F/H element gets
    };

    struct PendingMeasurement {
        size_t index; // in netlist_.measurements
        std::vector<PendingSignal> signals;
    };

    // Checks the last element as add_element does, dropping it when refused.
    Status commit_last(const Token &name);
    const Element *find(const std::string &name) const;
    Status resolve_sweeps_and_controls();
    Status resolve_nodes_and_signals();
    // "V(a,b)", "I(V1)", "N1.through" for a signal as written.
    // Whether an element has the node of this (lower-case) name.
    using NodeKnown = std::function<bool(const std::string &)>;
    Expected<std::string> signal_name(const PendingSignal &p, const NodeKnown &known) const;
    // Their inputs named; refused in a deck with an AC analysis.
    Status resolve_computed_outputs(const NodeKnown &known);

    Netlist netlist_;
    NameIndex element_index_; // position in elements by name
    std::vector<SweptSource> dc_sources_;
    std::vector<Control> controls_;
    std::vector<Token> node_values_;
    std::vector<PendingSignal> signals_;
    std::vector<PendingMeasurement> measurements_;
    std::vector<std::vector<PendingSignal>> computed_inputs_; // of netlist_.computed_outputs
    std::map<std::string, double> print_parameters_;
    std::set<std::string> measurement_names_; // lower-case
    std::set<std::string> noted_;
};

// Node name as stored: lower-cased, "gnd" is ground "0".
std::string node_key(const std::string &written);

} // namespace ams

#endif
