/*
 * Plays the simulator around a plug-in model: it loads the library, builds instances for the model
 * to work on and defines the C services the model calls. Each service adds a line of text to the
 * log of the single Host, tagged with the object index current at that moment, and a few also
 * return data or keep what they were given. Snapshot copies the bytes of chosen instances and
 * later names the regions that differ. A Snapshot must therefore be taken after add_instance and
 * before the model runs, with changed() called before reset() frees the instances.
 */
#include "plugin_recording_host.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "ams_host_services.h"

namespace rec {

namespace {

// Non-zero, so that a zero stored by the model still shows up as a change.
constexpr unsigned char kCanary = 0xA5;

struct Field {
    const char *name;
    size_t offset;
    size_t size;
};

// The operand of sizeof is not evaluated, so the null pointer is never followed.
#define FIELD(rec, f)                                                                                                  \
    Field { #f, offsetof(rec, f), sizeof(((rec *)nullptr)->f) }

// Named fields of a record, and its host bytes in between as "host@offset".
void add_record(std::vector<Region> &out, const std::string &name, const void *base, size_t size,
                std::vector<Field> fields)
{
    const auto *b = static_cast<const unsigned char *>(base);
    // First byte not yet covered. With 8-byte fields at 8 and 24 in a 40-byte record, the result
    // is host@0, field, host@16, field, host@32, each 8 bytes long. Fields must be listed by
    // rising offset, or regions overlap. Compiler padding counts as host bytes.
    size_t at = 0;
    for (const Field &f : fields) {
        if (f.offset > at)
            out.push_back({name + ".host@" + std::to_string(at), b + at, f.offset - at});
        out.push_back({name + "." + f.name, b + f.offset, f.size});
        at = f.offset + f.size;
    }
    if (size > at)
        out.push_back({name + ".host@" + std::to_string(at), b + at, size - at});
}

template <class T>
void add_cell(std::vector<Region> &out, const std::string &name, const T &cell)
{
    out.push_back({name, reinterpret_cast<const unsigned char *>(&cell), sizeof(T)});
}

} // namespace

std::string num(double v)
{
    // Only NaN differs from itself; this relies on the compiler keeping IEEE comparisons.
    if (v != v)
        return "nan"; // any NaN matches any NaN
    char buf[64];
    // Hexadecimal output loses no bits, so equal text means equal value: 0.5 gives 0x1p-1, and
    // -0.0 stays distinct from 0.0.
    std::snprintf(buf, sizeof buf, "%a", v);
    return buf;
}

std::string num(ac_complex z) { return "(" + num(z.re) + ", " + num(z.im) + ")"; }

// The regions point into this object and are valid only while it lives.
std::vector<Region> Instance::regions() const
{
    std::vector<Region> r;
    const std::string l = label;
    add_record(r, l + ".inst", &inst, sizeof inst,
               {FIELD(ams_instance, generics), FIELD(ams_instance, pins), FIELD(ams_instance, quantities),
                FIELD(ams_instance, object_index), FIELD(ams_instance, elab_word)});
    add_record(r, l + ".gen0", &gen, sizeof gen, {FIELD(ams_generic, value)});
    // Names of terminals and nodes count from 1, array cells from 0: p1 is the terminal that
    // pins[0] points to.
    for (int k = 0; k < 2; ++k) {
        const std::string p = l + ".p" + std::to_string(k + 1);
        add_record(r, p, &term[k], sizeof term[k],
                   {FIELD(ams_terminal, node), FIELD(ams_terminal, flow), FIELD(ams_terminal, ac_flow)});
        const std::string n = l + ".node" + std::to_string(k + 1);
        add_record(r, n, &node[k], sizeof node[k], {FIELD(ams_node, value), FIELD(ams_node, ac_value)});
        // The record's "value" region above is the pointer itself; this one is the number behind
        // it.
        add_cell(r, n + ".*value", node_value[k]);
        add_cell(r, n + ".*ac_value", node_ac[k]);
        add_cell(r, l + ".pins[" + std::to_string(k) + "]", pins[k]);
    }
    for (int i = 0; i < 3; ++i) {
        const std::string q = l + ".q" + std::to_string(i);
        add_record(r, q, &qty[i], sizeof qty[i],
                   {FIELD(ams_quantity, value), FIELD(ams_quantity, ac_value), FIELD(ams_quantity, elab_mark),
                    FIELD(ams_quantity, plus), FIELD(ams_quantity, minus)});
        add_cell(r, q + ".*value", q_value[i]);
        add_cell(r, q + ".*ac_value", q_ac[i]);
        add_cell(r, l + ".quantities[" + std::to_string(i) + "]", qtys[i]);
    }
    add_cell(r, l + ".generics[0]", generics[0]);
    return r;
}

// The C services receive no host argument, so they all reach their state through this one object.
Host &Host::get()
{
    static Host host;
    return host;
}

const ams_descriptor *Host::descriptor()
{
    if (!desc_) {
        // RTLD_NOW binds every function at load, so a service the model needs but nobody defines
        // fails here and not in the middle of a run.
        handle_ = dlopen(AMS_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
        if (!handle_)
            throw std::runtime_error(std::string("dlopen: ") + dlerror());
        desc_ = static_cast<const ams_descriptor *>(dlsym(handle_, "elab_funcs"));
        if (!desc_)
            throw std::runtime_error("plug-in has no elab_funcs");
    }
    return desc_;
}

Instance &Host::add_instance(const std::string &label, int object_index, const Options &opt)
{
    auto owned = std::make_unique<Instance>();
    Instance &i = *owned;
    // Canary everywhere first: whatever the model must not touch keeps it.
    std::memset(&i.inst, kCanary, sizeof i.inst);
    // Members are filled one by one because Instance also holds a std::string, which a memset over
    // the whole object would destroy.
    std::memset(&i.gen, kCanary, sizeof i.gen);
    std::memset(i.term, kCanary, sizeof i.term);
    std::memset(i.node, kCanary, sizeof i.node);
    std::memset(i.node_value, kCanary, sizeof i.node_value);
    std::memset(i.node_ac, kCanary, sizeof i.node_ac);
    std::memset(i.qty, kCanary, sizeof i.qty);
    std::memset(i.q_value, kCanary, sizeof i.q_value);
    std::memset(i.q_ac, kCanary, sizeof i.q_ac);

    i.label = label;
    i.object_index = object_index;
    // Wiring has to follow the fill, which would otherwise overwrite these pointers.
    i.gen.value = opt.k;
    i.generics[0] = &i.gen;
    i.inst.generics = i.generics;
    for (int k = 0; k < 2; ++k) {
        i.node[k].value = &i.node_value[k];
        i.node[k].ac_value = &i.node_ac[k];
        i.term[k].node = &i.node[k];
        i.pins[k] = &i.term[k];
    }
    i.inst.pins = i.pins;
    for (int q = 0; q < 3; ++q) {
        i.qty[q].value = &i.q_value[q];
        i.qty[q].ac_value = &i.q_ac[q];
        i.qtys[q] = &i.qty[q];
    }
    i.inst.quantities = i.qtys;
    // q0 is the input: plus/minus are the host's affair; point them nowhere.
    i.qty[0].plus = nullptr;
    i.qty[0].minus = nullptr;
    i.qty[1].plus = &i.term[0];
    // Both q1 and q2 start at the first terminal; a null minus means that no second terminal is
    // attached.
    i.qty[1].minus = opt.q1_minus ? &i.term[1] : nullptr;
    i.qty[2].plus = &i.term[0];
    i.qty[2].minus = opt.q2_minus ? &i.term[1] : nullptr;

    // Only the pointer moves, so the returned reference stays valid as the vector grows, until
    // reset().
    instances_.push_back(std::move(owned));
    return i;
}

// Invalidates instance references, Snapshots and blocks from vams_calloc. The plug-in stays
// loaded, so its own static data survives.
void Host::reset()
{
    instances_.clear();
    calls_.clear();
    registered.clear();
    blocks.clear();
    block_sizes.clear();
    current_ = 0;
    ac_mode_ = false;
}

std::vector<std::string> Host::take_calls()
{
    std::vector<std::string> out;
    // The swap empties the log, so the next call returns only newer entries.
    out.swap(calls_);
    return out;
}

void Host::log(const std::string &call) { calls_.push_back(call + "@" + std::to_string(current_)); }

// With duplicate indices the instance added first wins.
Instance *Host::by_index(int object_index)
{
    for (auto &i : instances_)
        if (i->object_index == object_index)
            return i.get();
    return nullptr;
}

// Gives log lines names that stay the same between runs, unlike addresses. Pointers outside the
// cases below, such as a model's local variable, become "unknown".
std::string Host::name_of(const void *p) const
{
    if (!p)
        return "null";
    for (const auto &i : instances_) {
        if (p == &i->inst)
            return i->label;
        for (int q = 0; q < 3; ++q)
            if (p == &i->qty[q])
                return i->label + ".q" + std::to_string(q);
        for (int k = 0; k < 2; ++k)
            if (p == &i->node_ac[k])
                return i->label + ".node" + std::to_string(k + 1) + ".ac";
    }
    return "unknown";
}

Snapshot::Snapshot(const std::vector<const Instance *> &instances)
{
    for (const Instance *i : instances)
        for (const Region &r : i->regions()) {
            // Both vectors grow together: bytes_[k] is the saved copy of regions_[k].
            regions_.push_back(r);
            bytes_.emplace_back(r.at, r.at + r.size);
        }
}

std::set<std::string> Snapshot::changed() const
{
    std::set<std::string> out;
    // Compares bits, not numbers: 0.0 turning into -0.0 counts as a change, while rewriting the
    // same value goes unseen.
    for (size_t k = 0; k < regions_.size(); ++k)
        if (std::memcmp(regions_[k].at, bytes_[k].data(), regions_[k].size) != 0)
            out.insert(regions_[k].name);
    return out;
}

} // namespace rec

using rec::Host;
using rec::num;

namespace {

rec::Instance &current_or_die()
{
    rec::Instance *i = Host::get().current_instance();
    if (!i)
        throw std::runtime_error("no current instance");
    return *i;
}

// Model pins count from 1, so 1 and 2 map to 0 and 1, and 0 throws.
int pin_index(int pin)
{
    if (pin != 1 && pin != 2)
        throw std::runtime_error("pin out of range: " + std::to_string(pin));
    return pin - 1;
}

} // namespace

extern "C" {

int32_t index_objet_courant(void)
{
    Host::get().log("index_objet_courant()");
    return Host::get().current();
}

void vhdl_update_fas_envir(int32_t object_index)
{
    Host &h = Host::get();
    // Logged before the switch, so the line carries the previous index. An unknown index leaves
    // the current instance in place.
    h.log("vhdl_update_fas_envir(" + std::to_string(object_index) + ")");
    if (rec::Instance *i = h.by_index(object_index))
        h.make_current(*i);
}

int32_t IS_AC_MODE(void)
{
    Host::get().log("IS_AC_MODE()");
    return Host::get().ac_mode() ? 1 : 0;
}

void Set_Deriv(int32_t count) { Host::get().log("Set_Deriv(" + std::to_string(count) + ")"); }

void fdr_reserve_mat_loc(int32_t location, int32_t row_letter, int32_t row, int32_t col_letter, int32_t col)
{
    Host::get().log("fdr_reserve_mat_loc(" + std::to_string(location) + ", " + std::to_string(row_letter) + ", " +
                    std::to_string(row) + ", " + std::to_string(col_letter) + ", " + std::to_string(col) + ")");
}

void sim_update_qexplt(struct ams_quantity *q) { Host::get().log("sim_update_qexplt(" + Host::get().name_of(q) + ")"); }

void *vams_calloc(int32_t count, int32_t size)
{
    Host &h = Host::get();
    h.log("vams_calloc(" + std::to_string(count) + ", " + std::to_string(size) + ")");
    const size_t bytes = static_cast<size_t>(count) * static_cast<size_t>(size);
    // The trailing parentheses zero the block. The Host owns it, and block_sizes holds its length
    // at the same position.
    h.blocks.emplace_back(new unsigned char[bytes]());
    h.block_sizes.push_back(bytes);
    return h.blocks.back().get();
}

void add_endComputed(struct ams_instance *inst, ams_end_computed_fn callback, int32_t kind)
{
    Host &h = Host::get();
    h.log("add_endComputed(" + h.name_of(inst) + ", " + std::to_string(kind) + ")");
    // The callback is only stored here, not run.
    h.registered.push_back({inst, callback, kind});
}

double VPin(int32_t pin)
{
    // Logged before the checks, so a call that throws is still on record.
    Host::get().log("VPin(" + std::to_string(pin) + ")");
    return current_or_die().vpin[pin_index(pin)];
}

void VPin_Complex(ac_complex *value, int32_t pin)
{
    Host &h = Host::get();
    // The destination appears by name: "node1.ac" after the label if the model passes the
    // instance's own cell.
    h.log("VPin_Complex(" + h.name_of(value) + ", " + std::to_string(pin) + ")");
    *value = current_or_die().vpin_ac[pin_index(pin)];
}

// Only records the flow; the terminal's memory is untouched, so a change seen there is not from
// this service.
void Set_Ipin_Real(int32_t pin, double flow)
{
    Host::get().log("Set_Ipin_Real(" + std::to_string(pin) + ", " + num(flow) + ")");
}

void Set_Ipin_Complex(int32_t pin, ac_complex flow)
{
    Host::get().log("Set_Ipin_Complex(" + std::to_string(pin) + ", " + num(flow) + ")");
}

// Terms are not summed: two calls for one location leave two log lines.
void fas_add_mat_term_index(int32_t location, double term)
{
    Host::get().log("fas_add_mat_term_index(" + std::to_string(location) + ", " + num(term) + ")");
}

void fas_add_mat_term_index_cmplx(int32_t location, ac_complex term)
{
    Host::get().log("fas_add_mat_term_index_cmplx(" + std::to_string(location) + ", " + num(term) + ")");
}

void ac_gcc_error_message(int32_t word, const char *message)
{
    // The message is appended as a C string and must not be null.
    Host::get().log("ac_gcc_error_message(" + std::to_string(word) + ", " + message + ")");
}

// Resolved by address, not by name: a call to cbrt from here would bind to
// this very definition.
double cbrt(double x) noexcept
{
    using fn = double (*)(double);
    // RTLD_NEXT starts the search after the object holding this code, which finds the library's
    // version; the static keeps it to one lookup.
    static const fn libm_cbrt = reinterpret_cast<fn>(dlsym(RTLD_NEXT, "cbrt"));
    Host::get().log("cbrt(" + num(x) + ")");
    return libm_cbrt(x);
}

// Returns zero and leaves both pointed-to values unwritten.
int32_t get_fnz_ac_deriv(int32_t term, double *, double *)
{
    Host::get().log("get_fnz_ac_deriv(" + std::to_string(term) + ")");
    return 0;
}

} // extern "C"
