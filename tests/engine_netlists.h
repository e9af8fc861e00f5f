// Netlists built directly as structs, so the engine's tests need no reader,
// and helpers to run them and read signals by name.
#ifndef AMS_TESTS_ENGINE_NETLISTS_H
#define AMS_TESTS_ENGINE_NETLISTS_H

#include <gtest/gtest.h>

#include <cctype>
#include <complex>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "engine/circuit.h"
#include "run/simulator.h"

namespace engine_test {

using ams::Analysis;
using ams::Element;
using ams::Netlist;
using ams::Results;

// Serves both as the netlist's path and as the file name in each location below, so a message
// about the third element starts with "deck.cir:3:1". Tests compare that text literally, so a
// change here has to be made there too.
inline const std::string kDeck = "deck.cir";

// Each element gets the next line of an imaginary deck.cir, so messages
// can be checked for their location.
class Deck {
public:
    // Path and title are set once here; the methods below only append to the netlist or edit its
    // last element.
    Deck()
    {
        nl_.path = kDeck;
        nl_.title = "engine test";
    }

    // The element is taken by value, so its location can be overwritten without touching the
    // caller's copy. Returning the Deck is what lets calls be chained.
    Deck &add(Element e)
    {
        e.where = {kDeck, static_cast<int>(nl_.elements.size()) + 1, 1};
        nl_.elements.push_back(std::move(e));
        return *this;
    }
    // Common path for R, C, L, V and I, and the first step of F and H, which then add the
    // controlling name to the element just stored.
    Deck &two_terminal(char type, const std::string &name, const std::string &a, const std::string &b, double v)
    {
        Element e;
        e.type = type;
        e.name = name;
        e.nodes = {a, b};
        e.value = v;
        return add(e);
    }
    Deck &R(const std::string &n, const std::string &a, const std::string &b, double v)
    {
        return two_terminal('R', n, a, b, v);
    }
    Deck &C(const std::string &n, const std::string &a, const std::string &b, double v)
    {
        return two_terminal('C', n, a, b, v);
    }
    Deck &L(const std::string &n, const std::string &a, const std::string &b, double v)
    {
        return two_terminal('L', n, a, b, v);
    }
    Deck &V(const std::string &n, const std::string &a, const std::string &b, double v)
    {
        return two_terminal('V', n, a, b, v);
    }
    Deck &I(const std::string &n, const std::string &a, const std::string &b, double v)
    {
        return two_terminal('I', n, a, b, v);
    }
    // The node order is output pair first, then controlling pair; the gain goes in value like any
    // other element's number.
    Deck &G(const std::string &n, const std::string &a, const std::string &b, const std::string &cp,
            const std::string &cn, double gm)
    {
        Element e;
        e.type = 'G';
        e.name = n;
        e.nodes = {a, b, cp, cn};
        e.value = gm;
        return add(e);
    }
    Deck &E(const std::string &n, const std::string &a, const std::string &b, const std::string &cp,
            const std::string &cn, double gain)
    {
        // The four nodes and the gain are laid out just as for G, so the element is added as one
        // and only its type letter is changed in place.
        G(n, a, b, cp, cn, gain);
        last().type = 'E';
        return *this;
    }
    // F and H: gain times the branch current of `control`.
    Deck &F(const std::string &n, const std::string &a, const std::string &b, const std::string &control, double gain)
    {
        // The element has to be added first, because last() must already refer to it when the
        // controlling name is written.
        two_terminal('F', n, a, b, gain);
        *last().control = control;
        return *this;
    }
    Deck &H(const std::string &n, const std::string &a, const std::string &b, const std::string &control, double r)
    {
        two_terminal('H', n, a, b, r);
        *last().control = control;
        return *this;
    }
    // .ic V(node)=value and .nodeset V(node)=value, on the lines after the elements.
    Deck &initial(const std::string &node, double value) { return node_value(nl_.initial_conditions, node, value); }
    // Shares one line counter with initial(), so mixing the two still gives each entry its own
    // line.
    Deck &nodeset(const std::string &node, double value) { return node_value(nl_.nodesets, node, value); }
    // name=value pairs and name=V(a[,b]) bindings as the reader would give them.
    Deck &N(const std::string &n, const std::string &model, std::vector<std::string> nodes,
            std::vector<std::pair<std::string, double>> generics, std::vector<ams::InputBinding> inputs = {})
    {
        // The model name, generics and inputs are written through plugin with no allocation here,
        // so this relies on Element providing that part itself.
        Element e;
        e.type = 'N';
        e.name = n;
        e.plugin->model = model;
        e.nodes = std::move(nodes);
        e.plugin->generics = std::move(generics);
        e.plugin->inputs = std::move(inputs);
        return add(e);
    }
    // Changes to the element added last.
    Deck &ic(double v)
    {
        // The flag goes with the value, so a condition of 0 can be told apart from none given.
        // Like ac() and wave(), this edits the latest element and must directly follow the call
        // that added it.
        last().has_ic = true;
        last().ic = v;
        return *this;
    }
    // Marks the latest element as an AC source; the phase is in degrees and is 0 when left out.
    Deck &ac(double mag, double phase_deg = 0.0)
    {
        last().has_ac = true;
        last().ac_mag = mag;
        last().ac_phase_deg = phase_deg;
        return *this;
    }
    Deck &wave(ams::Waveform::Kind kind, std::vector<double> params)
    {
        // Kind and parameters are both replaced, so a second call on the same element discards the
        // first waveform.
        last().wave->kind = kind;
        last().wave->params = std::move(params);
        return *this;
    }

    // Needs at least one element, since back() on an empty vector is undefined. A reference kept
    // from here may dangle after the next add(), which can move the vector's storage.
    Element &last() { return nl_.elements.back(); }
    Netlist &netlist() { return nl_; }

private:
    Deck &node_value(std::vector<ams::NodeValue> &into, const std::string &node, double value)
    {
        ams::NodeValue v;
        v.node = node;
        v.value = value;
        v.where = {kDeck, 50 + static_cast<int>(nl_.initial_conditions.size() + nl_.nodesets.size()), 5};
        into.push_back(v);
        return *this;
    }

    Netlist nl_;
};

// Leaving out b gives the single-node form, with node_minus left empty.
inline ams::InputBinding bind_v(const std::string &q, const std::string &a, const std::string &b = "")
{
    ams::InputBinding in;
    in.quantity = q;
    in.node_plus = a;
    in.node_minus = b;
    return in;
}

// The other analysis builders start from this one, so each analysis carries the location
// deck.cir:100:1 and only its kind and own fields differ.
inline Analysis op()
{
    Analysis a;
    a.kind = Analysis::Kind::Op;
    a.where = {kDeck, 100, 1};
    return a;
}
inline Analysis dc(const std::string &src, double start, double stop, double step)
{
    Analysis a = op();
    a.kind = Analysis::Kind::Dc;
    a.dc_source = src;
    a.dc_start = start;
    a.dc_stop = stop;
    a.dc_step = step;
    return a;
}
inline Analysis ac(Analysis::AcSweep sweep, int n, double f0, double f1)
{
    Analysis a = op();
    a.kind = Analysis::Kind::Ac;
    a.ac_sweep = sweep;
    a.ac_points = n;
    a.ac_fstart = f0;
    a.ac_fstop = f1;
    return a;
}
// .dc src start stop step src2 start2 stop2 step2
inline Analysis dc2(const std::string &src, double start, double stop, double step, const std::string &src2,
                    double start2, double stop2, double step2)
{
    // The first sweep comes from dc(); only the second source's four fields are added.
    Analysis a = dc(src, start, stop, step);
    a.dc_source2 = src2;
    a.dc_start2 = start2;
    a.dc_stop2 = stop2;
    a.dc_step2 = step2;
    return a;
}
inline Analysis tran(double tstep, double tstop, bool uic = false)
{
    Analysis a = op();
    a.kind = Analysis::Kind::Tran;
    a.tstep = tstep;
    a.tstop = tstop;
    a.uic = uic;
    return a;
}

inline std::vector<std::string> search_path(const Netlist &nl, std::vector<std::string> extra = {})
{
    return ams::model_search_path(nl, extra);
}

// build_circuit then run_analysis; either error comes back as the Error.
inline ams::Expected<Results> simulate(const Netlist &nl, const Analysis &a, const ams::Options &o = {},
                                       const std::vector<std::string> &outputs = {},
                                       std::vector<std::string> extra_dirs = {})
{
    // The circuit lives only as long as this call. Tests that look at instance records after a
    // run, or run one circuit twice, build it themselves instead.
    auto circuit = ams::build_circuit(nl, search_path(nl, std::move(extra_dirs)));
    if (!circuit)
        return circuit.error();
    // The double dereference unwraps the Expected and then the circuit pointer, which the check
    // above has made valid to do.
    return ams::run_analysis(**circuit, a, o, outputs, nullptr);
}

// A circuit and the signal values of its operating point, for the
// OperatingPoint cases each test file instantiates.
struct OpCase {
    // Used for printing the case and as raw text for a test name. Only the pointer is stored, so
    // it should be a string literal or something else that outlives the case.
    const char *what;
    // Fills a Deck supplied by the test, so each run can start from an empty one.
    std::function<void(Deck &)> circuit;
    std::vector<std::pair<std::string, double>> expect;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in OpCase's namespace;
// otherwise failures would show the struct's raw bytes.
inline void PrintTo(const OpCase &c, std::ostream *os) { *os << c.what; }

class OperatingPoint : public ::testing::TestWithParam<OpCase> {};

// A parameterised case's description as a test name: letters, digits and '_'.
inline std::string test_name(std::string what)
{
    // "R-C divider" becomes "R_C_divider". Descriptions differing only in punctuation map to the
    // same name, which GoogleTest rejects within one suite. The cast matters because isalnum is
    // undefined for negative char values.
    for (char &ch : what)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return what;
}

// Gives a text in either case, so a test can compare messages without first checking that the run
// failed.
inline std::string error_of(const ams::Expected<Results> &r)
{
    return r ? std::string("(no error)") : r.error().message;
}

// The first signal that same_name accepts wins.
inline size_t column(const Results &r, const std::string &name)
{
    for (size_t i = 0; i < r.signals.size(); ++i)
        if (ams::same_name(r.signals[i].name, name))
            return i;
    // ASSERT macros can't be used in a function that returns a value, so the failure is recorded
    // and 0 returned. The caller goes on with the first column's number, but the test has already
    // failed.
    ADD_FAILURE() << "no signal " << name;
    return 0;
}

inline double real_at(const Results &r, size_t point, const std::string &name)
{
    // Points index the outer vector and signals the inner one. at() throws on a bad index, which
    // GoogleTest reports as a failure of that test alone.
    return r.real.at(point).at(column(r, name));
}
inline std::complex<double> cplx_at(const Results &r, size_t point, const std::string &name)
{
    return r.cplx.at(point).at(column(r, name));
}

} // namespace engine_test

#endif
