/*
 * Turns requested output names into a list of signals with matching probes, then reads those
 * probes at a solution to give a row of numbers. select_signals appends to both lists together, so
 * entry i of the signals, the probes and a sampled row belong to the same signal. sample_row looks
 * up no names: it follows the probes into the solution vector or a plug-in instance's records.
 * Plug-in values come from whatever the records hold at the call, so the models must have been
 * evaluated at that point first.
 */
#include "engine/signals.h"

#include <algorithm>
#include <set>

#include "engine/signal_catalogue.h"

namespace ams {

namespace {

// Expects a lower-cased name; select_signals lowers the whole request first, so "V(GND)" and
// "V(a,Gnd)" are matched too.
bool is_ground_name(const std::string &node) { return node == "0" || node == "gnd"; }

// Unknown of a node voltage signal "v(node)", -1 for ground, -2 if no such node.
int node_unknown_of(const SignalCatalogue &all, const std::string &node)
{
    if (is_ground_name(node))
        return -1;
    // The node is looked up under its voltage signal's name, so the index of the probe found is
    // its unknown. -1 is a valid answer (ground) and must stay distinct from -2.
    const std::string key = "v(" + node + ")";
    for (size_t k = 0; k < all.size(); ++k)
        if (all.named(k, key))
            return all.probe(k).index;
    return -2;
}

// "v(a,b)", spaces allowed around the nodes; false for anything else.
bool split_difference(const std::string &key, std::string &a, std::string &b)
{
    if (key.size() < 5 || key.compare(0, 2, "v(") != 0 || key.back() != ')')
        return false;
    // Drops the leading "v(" and the closing bracket: "v(a, b)" has 7 characters, so 4 are kept,
    // "a, b", which split and trim to "a" and "b". The split is at the first comma; a further one
    // stays in the second name.
    const std::string inner = key.substr(2, key.size() - 3);
    const size_t comma = inner.find(',');
    if (comma == std::string::npos)
        return false;
    auto trim = [](std::string t) {
        const size_t first = t.find_first_not_of(' ');
        const size_t last = t.find_last_not_of(' ');
        return first == std::string::npos ? std::string() : t.substr(first, last - first + 1);
    };
    a = trim(inner.substr(0, comma));
    b = trim(inner.substr(comma + 1));
    // An empty side, as in "v(a,)", makes this no difference, and the caller goes on to look up
    // the whole key as an ordinary signal name.
    return !a.empty() && !b.empty();
}

} // namespace

Expected<SignalSet> select_signals(Circuit &c, const std::vector<std::string> &outputs)
{
    const SignalCatalogue all(c);
    SignalSet chosen;
    auto take = [&](size_t k) {
        chosen.signals.push_back(all.signal(k));
        chosen.probes.push_back(all.probe(k));
    };
    if (outputs.empty()) {
        chosen.signals.reserve(all.size());
        chosen.probes.reserve(all.size());
        for (size_t k = 0; k < all.size(); ++k)
            take(k);
        return chosen;
    }
    // Catalogue positions already chosen, so a signal requested twice, even in different case, is
    // reported once, at its first place.
    std::set<size_t> taken;
    for (const std::string &want : outputs) {
        const std::string key = lower_case(want);
        // Ground has no unknown to look up, so it gets a probe of its own that reads as zero. The
        // signal keeps the spelling of the request.
        if (key == "v(0)" || key == "v(gnd)") {
            chosen.signals.push_back(Signal{want, "V"});
            chosen.probes.push_back({SignalProbe::Kind::Ground, 0, 0});
            continue;
        }
        std::string plus, minus;
        if (split_difference(key, plus, minus)) {
            const int a = node_unknown_of(all, plus);
            const int b = node_unknown_of(all, minus);
            if (a == -2 || b == -2)
                return Error{"unknown output signal '" + want + "': no node '" + (a == -2 ? plus : minus) + "'"};
            // The name is rebuilt from the lower-cased, trimmed nodes: "V(Out, IN)" is reported as
            // "V(out,in)". The unit follows the natures of the two nodes.
            chosen.signals.push_back(
                Signal{"V(" + plus + "," + minus + ")", across_unit(pair_nature(all.unknown_natures(), a, b))});
            SignalProbe probe{SignalProbe::Kind::Difference, a, 0};
            probe.minus = b;
            chosen.probes.push_back(probe);
            continue;
        }
        size_t k = 0;
        while (k < all.size() && !all.named(k, key))
            ++k;
        if (k == all.size())
            return Error{"unknown output signal '" + want + "'"};
        if (!taken.insert(k).second)
            continue;
        take(k);
    }
    return chosen;
}

namespace {

// A plug-in's own values in the analysis's number type.
double quantity_of(InstanceRecords &r, int q, double) { return r.quantity_value(q); }
// The unnamed last parameter only picks the overload: sample_row passes T(), so a complex sample
// reads the AC values and a real one the real values.
std::complex<double> quantity_of(InstanceRecords &r, int q, std::complex<double>)
{
    const ac_complex v = r.quantity_ac_value(q);
    return {v.re, v.im};
}
double flow_of(InstanceRecords &r, int pin, double) { return r.terminal(pin)->flow; }
std::complex<double> flow_of(InstanceRecords &r, int pin, std::complex<double>)
{
    const ac_complex v = r.terminal(pin)->ac_flow;
    return {v.re, v.im};
}

template <class T>
void sample_row(Circuit &c, const SignalSet &set, const std::vector<T> &x, std::vector<T> &row)
{
    // Either side of a difference may be ground, whose unknown is -1 and must not index x. With
    // index 2 and minus -1 the result is x[2] - 0.
    auto at = [&x](int u) { return u < 0 ? T() : x[u]; };
    // Clearing keeps the vector's capacity, so a caller that passes the same row again needs no
    // new allocation for the same set.
    row.clear();
    row.reserve(set.probes.size());
    for (const SignalProbe &p : set.probes) {
        switch (p.kind) {
        case SignalProbe::Kind::Unknown:
            row.push_back(x[p.index]);
            break;
        case SignalProbe::Kind::Ground:
            row.push_back(T());
            break;
        case SignalProbe::Kind::Difference:
            row.push_back(at(p.index) - at(p.minus));
            break;
        case SignalProbe::Kind::Quantity:
            row.push_back(quantity_of(*c.instances[p.instance]->records, p.index, T()));
            break;
        case SignalProbe::Kind::PinFlow:
            row.push_back(flow_of(*c.instances[p.instance]->records, p.index, T()));
            break;
        }
    }
}

} // namespace

std::vector<double> sample(Circuit &c, const SignalSet &set, const std::vector<double> &x)
{
    std::vector<double> row;
    sample_row(c, set, x, row);
    return row;
}

std::vector<std::complex<double>> sample(Circuit &c, const SignalSet &set, const std::vector<std::complex<double>> &x)
{
    std::vector<std::complex<double>> row;
    sample_row(c, set, x, row);
    return row;
}

void sample_into(Circuit &c, const SignalSet &set, const std::vector<double> &x, std::vector<double> &row)
{
    sample_row(c, set, x, row);
}

} // namespace ams
