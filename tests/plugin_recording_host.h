// A host that records every service call a plug-in makes, builds instance
// records with a canary in every byte the model must not touch, and reaches
// the plug-in only through dlopen and elab_funcs.
#ifndef PLUGIN_RECORDING_HOST_H
#define PLUGIN_RECORDING_HOST_H

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ams_records.h"

namespace rec {

// Hex-float text keeps every bit visible, signed zeros included; every NaN
// reads "nan".
std::string num(double v);
std::string num(ac_complex z);

struct Region {
    std::string name;
    const unsigned char *at;
    size_t size;
};

// One instance's records and the storage its pointers lead to.
struct Instance {
    ams_instance inst;
    ams_generic gen;
    ams_generic *generics[1];
    ams_terminal term[2];
    ams_terminal *pins[2];
    ams_node node[2];
    double node_value[2];
    ac_complex node_ac[2];
    ams_quantity qty[3];
    ams_quantity *qtys[3];
    double q_value[3];
    ac_complex q_ac[3];

    // What the host serves through VPin / VPin_Complex for this instance.
    double vpin[2] = {0.0, 0.0};
    ac_complex vpin_ac[2] = {{0.0, 0.0}, {0.0, 0.0}};
    int object_index = 0;
    std::string label;

    std::vector<Region> regions() const;
};

struct Options {
    double k = 1.0;
    bool q1_minus = true;
    bool q2_minus = true;
};

struct Registered {
    ams_instance *inst;
    void (*callback)(ams_instance *);
    int kind;
};

class Host {
public:
    static Host &get();

    // Loads the plug-in once for the process; returns its descriptor.
    const ams_descriptor *descriptor();
    void *plugin_handle() const { return handle_; }

    Instance &add_instance(const std::string &label, int object_index, const Options &opt = {});
    void reset(); // forget instances, calls and registrations

    void make_current(const Instance &i) { current_ = i.object_index; }
    int current() const { return current_; }
    void set_ac_mode(bool on) { ac_mode_ = on; }
    bool ac_mode() const { return ac_mode_; }

    std::vector<std::string> take_calls();
    void log(const std::string &call);

    std::string name_of(const void *p) const;
    Instance *by_index(int object_index);
    Instance *current_instance() { return by_index(current_); }

    std::vector<Registered> registered;
    std::vector<std::unique_ptr<unsigned char[]>> blocks;
    std::vector<size_t> block_sizes;

private:
    Host() = default;
    void *handle_ = nullptr;
    const ams_descriptor *desc_ = nullptr;
    std::vector<std::unique_ptr<Instance>> instances_;
    std::vector<std::string> calls_;
    int current_ = 0;
    bool ac_mode_ = false;
};

// Snapshot of every named region of some instances; diff() names what changed.
class Snapshot {
public:
    explicit Snapshot(const std::vector<const Instance *> &instances);
    std::set<std::string> changed() const;

private:
    std::vector<Region> regions_;
    std::vector<std::vector<unsigned char>> bytes_;
};

} // namespace rec

#endif
