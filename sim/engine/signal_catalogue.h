// The signals a circuit can report, in the order a full report lists them:
// node voltages, branch currents (in the order of their unknowns), then
// each plug-in instance's quantities and pin flows. Each is named when
// asked for, so that picking a few of a large circuit's signals does not
// name them all.
#ifndef AMS_SIM_ENGINE_SIGNAL_CATALOGUE_H
#define AMS_SIM_ENGINE_SIGNAL_CATALOGUE_H

#include <string>
#include <vector>

#include "engine/circuit.h"
#include "engine/signals.h"

namespace ams {

class SignalCatalogue {
public:
    explicit SignalCatalogue(const Circuit &c);

    size_t size() const { return nodes_ + branches_.size() + plugin_.size(); }
    Signal signal(size_t k) const;
    SignalProbe probe(size_t k) const;
    // Whether signal k's name, lower-cased, is `lower_key`.
    bool named(size_t k, const std::string &lower_key) const;

    // The nature of each unknown's node; ground and branches count as
    // electrical.
    const std::vector<Nature> &unknown_natures() const { return natures_; }

private:
    struct Branch {
        int unknown;
        const std::string *name;
        int a, b;
    };
    struct PluginSignal {
        int instance;
        int index; // quantity or pin
        bool flow; // a pin flow; else a quantity
    };

    const Circuit &c_;
    size_t nodes_ = 0;
    std::vector<Nature> natures_;
    std::vector<Branch> branches_;
    std::vector<PluginSignal> plugin_;
};

// Units of the values at a node of each nature, and of what flows into it.
const char *across_unit(Nature n);
// A branch or a node difference is thermal when one of its nodes is.
Nature pair_nature(const std::vector<Nature> &natures, int a, int b);

} // namespace ams

#endif
