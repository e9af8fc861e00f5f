// The services a plug-in imports from the host executable, backed by the
// circuit installed in the host context.
#include "ams_host_services.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "engine/circuit.h"
#include "engine/run_state.h"
#include "plugins/cube_root.h"
#include "plugins/host_context.h"
#include "plugins/record_guards.h"

namespace {

using namespace ams;

// Resolves ctx.current afresh at each call, because vhdl_update_fas_envir can move it in the
// middle of an entry. Null means no circuit is installed or the index is out of range; no fault is
// raised here, so each caller chooses whether to report it. The circuit keeps ownership of the
// instance.
PluginInstance *current_instance()
{
    HostContext &ctx = host_context();
    if (!ctx.circuit || ctx.current < 0 || ctx.current >= static_cast<int>(ctx.circuit->instances.size()))
        return nullptr;
    return ctx.circuit->instances[ctx.current].get();
}

void fault(const std::string &message)
{
    HostContext &ctx = host_context();
    if (!ctx.circuit || !ctx.fault.empty())
        return; // outside the engine's spans there is nobody to tell
    if (PluginInstance *pi = current_instance()) {
        const std::string point = ctx.run ? ctx.run->point_label : std::string();
        ctx.fault = located(pi->where, pi->name + (point.empty() ? "" : " at " + point) + ": " + message);
    } else
        ctx.fault = "model plug-in: " + message;
}

// Why pin (1-based) is not one of the instance's, empty when it is: past
// the pins its interface file declares, or no pin number at all.
std::string pin_problem(const PluginInstance &pi, int32_t pin)
{
    const int pins = pi.records->pin_count();
    // Excess pins are counted from 0 past the declared ones: with 3 declared pins, pin 4 is guard
    // item 0 and pin 5 is guard item 1.
    if (pin > pins)
        return guard_use_message(GuardUse{GuardUse::Kind::Pin, pin - pins - 1}, pi.model->interface,
                                 pi.model->plugin->interface_path());
    if (pin < 1)
        return "pin " + std::to_string(pin) + " out of range (pins count from 1)";
    return {};
}

// The current instance when `pin` (1-based) is one of its pins.
PluginInstance *instance_with_pin(int32_t pin, const char *service)
{
    // A non-null result promises 1 <= pin <= pin count, which is what lets the callers index with
    // pin - 1 without testing again. On null the fault is already recorded, so they simply return.
    PluginInstance *pi = current_instance();
    if (!pi) {
        fault(std::string(service) + " called with no current instance");
        return nullptr;
    }
    if (const std::string problem = pin_problem(*pi, pin); !problem.empty()) {
        fault(std::string(service) + ": " + problem);
        return nullptr;
    }
    return pi;
}

// Slot of a reserved location, -1 (with a fault) when it was never reserved.
int reserved_slot(PluginInstance *pi, int32_t location, const char *service)
{
    // Location numbers are the model's own and may have gaps or come in any order, while slots are
    // dense and follow the order of reservation: reserving 7 and then 3 gives them slots 0 and 1.
    const auto it = pi->location_slot.find(location);
    if (it == pi->location_slot.end()) {
        fault(std::string(service) + ": Jacobian term at location " + std::to_string(location) +
              ", which was never reserved");
        return -1;
    }
    return it->second;
}

// A term added at a reserved location of the current instance, into one of
// its term arrays; the location is marked as filled.
template <class T>
void add_term(int32_t location, const char *service, std::vector<T> PluginInstance::*terms, const T &term)
{
    // Terms accumulate, so a model may build one entry from several calls; evaluate_plugins zeroes
    // the arrays before each evaluation so that nothing carries over from the last one. The real,
    // AC and charge terms share one term_given flag per slot.
    PluginInstance *pi = current_instance();
    if (!pi)
        return;
    const int slot = reserved_slot(pi, location, service);
    if (slot < 0)
        return;
    ((*pi).*terms)[static_cast<size_t>(slot)] += term;
    pi->term_given[static_cast<size_t>(slot)] = 1;
}

constexpr int32_t kMaxLocations = 1 << 20; // no model needs more; stops runaway numbers
// A model's blocks are a few bytes; a larger request is a bad argument, and
// refusing it beats an allocator that aborts or a host that swaps.
constexpr uint64_t kMaxBlockBytes = uint64_t(1) << 30;

} // namespace

extern "C" {

// The raw index, in the form vhdl_update_fas_envir takes, so a plug-in can note it, switch to
// another object and switch back.
int32_t index_objet_courant(void) { return host_context().current; }

void vhdl_update_fas_envir(int32_t object_index)
{
    HostContext &ctx = host_context();
    if (!ctx.circuit)
        return;
    // A refused index leaves the current instance as it was. An accepted one redirects every later
    // service call that goes through current_instance(), which is why elaborate_instance sets
    // ctx.current again after each entry.
    if (object_index < 0 || object_index >= static_cast<int32_t>(ctx.circuit->instances.size())) {
        fault("vhdl_update_fas_envir: no object with index " + std::to_string(object_index));
        return;
    }
    ctx.current = object_index;
}

// Answers 0 during elaboration too, not just in real mode.
int32_t IS_AC_MODE(void) { return host_context().mode == HostMode::Ac ? 1 : 0; }

void Set_Deriv(int32_t count)
{
    PluginInstance *pi = current_instance();
    if (!pi)
        return;
    // The count becomes the upper bound for the location numbers that fdr_reserve_mat_loc accepts
    // afterwards. Nothing is allocated here.
    if (count < 0 || count > kMaxLocations) {
        fault("Set_Deriv: bad Jacobian location count " + std::to_string(count));
        return;
    }
    pi->deriv_count = count;
}

// Every check comes before the first change to the instance, so a refused reservation leaves no
// half-made location behind.
void fdr_reserve_mat_loc(int32_t location, int32_t row_letter, int32_t row, int32_t col_letter, int32_t col)
{
    PluginInstance *pi = current_instance();
    if (!pi)
        return;
    // Locations are tied to matrix rows and columns once, by bind_locations at the end of
    // elaboration; one added later would have no row or column to go to.
    if (host_context().mode != HostMode::Elaborate) {
        fault("fdr_reserve_mat_loc called outside elaboration");
        return;
    }
    const std::string what = "fdr_reserve_mat_loc(" + std::to_string(location) + "): ";
    // A negative deriv_count stands for no announced count, and kMaxLocations is then the bound.
    // The limit itself is a valid location, as numbering starts at 1.
    const int limit = pi->deriv_count >= 0 ? pi->deriv_count : kMaxLocations;
    if (location < 1 || location > limit) {
        fault(what + "location out of range (1 to " + std::to_string(limit) + ")");
        return;
    }
    // The map holds one slot per number, so a second reservation would leave the first slot out of
    // reach of add_term.
    if (pi->location_slot.count(location)) {
        fault(what + "location reserved twice");
        return;
    }
    if (row_letter != AMS_ROW_PIN) {
        fault(what + "unknown row letter code " + std::to_string(row_letter) + " (rows are 'P' pins)");
        return;
    }
    if (const std::string problem = pin_problem(*pi, row); !problem.empty()) {
        fault(what + "row 'P' " + std::to_string(row) + ": " + problem);
        return;
    }
    if (col_letter != AMS_COL_QUANTITY && col_letter != AMS_COL_PIN) {
        fault(what + "unknown column letter code " + std::to_string(col_letter) +
              " (columns are 'C' input quantities or 'P' pins)");
        return;
    }
    const bool pin_column = col_letter == AMS_COL_PIN;
    if (pin_column) {
        if (const std::string problem = pin_problem(*pi, col); !problem.empty()) {
            fault(what + "column 'P' " + std::to_string(col) + ": " + problem);
            return;
        }
    } else if (const int ninputs = static_cast<int>(pi->inputs.size()); col < 1 || col > ninputs) {
        fault(what + "column 'C' " + std::to_string(col) + ": " +
              (col > ninputs
                   ? "the model uses input quantity " + std::to_string(col) + ", its interface file declares " +
                         std::to_string(ninputs) + " (" + pi->model->plugin->interface_path() + ")"
                   : std::string("input quantities count from 1")));
        return;
    }
    // Numbers from 1 become indices from 0, and exactly one of input and column_pin is set, the
    // other being -1; bind_locations chooses the kind of column by that sign. Row pin 2 with input
    // quantity 1 gives pin = 1, input = 0, column_pin = -1.
    JacobianLocation loc;
    loc.number = location;
    loc.pin = row - 1;
    loc.input = pin_column ? -1 : col - 1;
    loc.column_pin = pin_column ? col - 1 : -1;
    // The slot is the size before the push. The five arrays below must grow together, because this
    // one slot indexes all of them.
    pi->location_slot[location] = static_cast<int>(pi->locations.size());
    pi->locations.push_back(loc);
    pi->term.push_back(0.0);
    pi->term_ac.push_back(0.0);
    pi->term_given.push_back(0);
    pi->charge_term.push_back(0.0);
}

void sim_update_qexplt(struct ams_quantity *q)
{
    PluginInstance *pi = current_instance();
    if (!pi)
        return;
    // The quantity is recognised by its record's address. When it is not the instance's own, the
    // guards are asked whether it is an item the interface file does not declare, which allows a
    // more precise message.
    const int index = pi->records->quantity_index(q);
    if (index < 0) {
        const std::optional<GuardUse> guard = RecordGuards::shared().identify(q);
        fault("sim_update_qexplt: " +
              (guard ? guard_use_message(*guard, pi->model->interface, pi->model->plugin->interface_path())
                     : std::string("the quantity is not one of this instance's")));
        return;
    }
    // Repeated calls for one quantity are not merged: each appends its index again.
    pi->explicit_quantities.push_back(index);
}

void *vams_calloc(int32_t count, int32_t size)
{
    HostContext &ctx = host_context();
    if (!ctx.circuit)
        return nullptr;
    if (count < 0 || size < 0) {
        fault("vams_calloc: negative count or size");
        return nullptr;
    }
    // At least one byte, so every successful call gets its own block.
    const size_t n = count == 0 ? 1 : static_cast<size_t>(count);
    const size_t s = size == 0 ? 1 : static_cast<size_t>(size);
    // Both factors are widened before multiplying: 65536 x 65536 would overflow 32 bits, but here
    // gives 4294967296 and is refused. Two non-negative int32 values cannot overflow the 64-bit
    // product.
    if (static_cast<uint64_t>(count) * static_cast<uint64_t>(size) > kMaxBlockBytes) {
        fault("vams_calloc: " + std::to_string(count) + " x " + std::to_string(size) +
              " bytes is more than the host gives a model in one block (1 GiB)");
        return nullptr;
    }
    void *block = std::calloc(n, s);
    if (!block) {
        fault("vams_calloc: out of memory");
        return nullptr;
    }
    ctx.circuit->allocations.push_back(block);
    return block;
}

void add_endComputed(struct ams_instance *inst, ams_end_computed_fn callback, int32_t /*kind*/)
{
    HostContext &ctx = host_context();
    if (!ctx.circuit)
        return;
    if (!callback) {
        fault("add_endComputed: null callback");
        return;
    }
    // The callbacks are run from a list this would grow while it is walked.
    if (ctx.mode != HostMode::Elaborate) {
        fault("add_endComputed called outside elaboration");
        return;
    }
    const auto &instances = ctx.circuit->instances;
    for (size_t i = 0; i < instances.size(); ++i) {
        // The owner is found from the record passed in, not from ctx.current, so the callback is
        // tied to the right instance even if the plug-in has switched objects.
        if (instances[i]->records->instance() == inst) {
            if (!instances[i]->model->plugin->image().holds_code(callback)) {
                fault("add_endComputed: the callback points outside the model's library");
                return;
            }
            // Callbacks run in order of registration, each with its instance made current first.
            // Registering one twice makes it run twice.
            ctx.circuit->end_computed.push_back(EndComputed{static_cast<int>(i), callback});
            return;
        }
    }
    fault("add_endComputed: the instance is not one of this circuit's");
}

double VPin(int32_t pin)
{
    PluginInstance *pi = instance_with_pin(pin, "VPin");
    const HostContext &ctx = host_context();
    // With no estimate installed the voltage reads as 0.0 and no fault is raised; a bad pin also
    // reads 0.0, but instance_with_pin has recorded it.
    if (!pi || !ctx.x)
        return 0.0;
    const int u = pi->pin_unknown[pin - 1];
    return u == kGround ? 0.0 : (*ctx.x)[u];
}

void VPin_Complex(ac_complex *value, int32_t pin)
{
    PluginInstance *pi = instance_with_pin(pin, "VPin_Complex");
    const HostContext &ctx = host_context();
    if (!pi)
        return;
    if (!value) {
        fault("VPin_Complex: null value pointer");
        return;
    }
    // Starts at zero, so a grounded pin, or a call with no AC solution installed, still writes a
    // defined value. After a bad pin, *value is left untouched.
    std::complex<double> v = 0.0;
    const int u = pi->pin_unknown[pin - 1];
    if (ctx.xc && u != kGround)
        v = (*ctx.xc)[u];
    value->re = v.real();
    value->im = v.imag();
}

void Set_Ipin_Real(int32_t pin, double flow)
{
    if (PluginInstance *pi = instance_with_pin(pin, "Set_Ipin_Real")) {
        // Assigned rather than added, unlike the Jacobian terms: the last call for a pin wins.
        // evaluate_plugins later subtracts the flow from the right-hand side of the pin's row.
        pi->pin_flow[pin - 1] = flow;
        pi->flow_given[pin - 1] = 1;
    }
}

void Set_Ipin_Complex(int32_t pin, ac_complex flow)
{
    if (PluginInstance *pi = instance_with_pin(pin, "Set_Ipin_Complex")) {
        pi->pin_flow_ac[pin - 1] = {flow.re, flow.im};
        // The same flag serves real and AC flows, which works because forget_given clears it
        // before every evaluation.
        pi->flow_given[pin - 1] = 1;
    }
}

void fas_add_mat_term_index(int32_t location, double term)
{
    add_term(location, "fas_add_mat_term_index", &PluginInstance::term, term);
}

void fas_add_mat_term_index_cmplx(int32_t location, ac_complex term)
{
    add_term(location, "fas_add_mat_term_index_cmplx", &PluginInstance::term_ac,
             std::complex<double>(term.re, term.im));
}

void ac_gcc_error_message(int32_t /*word*/, const char *message)
{
    HostContext &ctx = host_context();
    // While elaborating there is no run to keep the message.
    if (!ctx.circuit || !ctx.run || ctx.quiet)
        return;
    const std::string text = message ? message : "(no message)";
    // Either setting is enough to turn the message into a fault, which ends the evaluation with an
    // error; otherwise it becomes a warning filed under the instance and the current point.
    if (ctx.circuit->model_errors_fatal || host_settings().model_errors_fatal) {
        fault("the model reports: " + text);
        return;
    }
    const PluginInstance *pi = current_instance();
    ctx.run->warnings.add(pi ? pi->name : "model plug-in", ctx.run->point_label, text);
}

// Shares its name with the standard math function, so a plug-in that imports cbrt from the host
// executable gets this one.
double cbrt(double x) noexcept { return ams::correctly_rounded_cbrt(x); }

int32_t get_fnz_ac_deriv(int32_t term, double *re, double *im)
{
    // j omega is the one term this host knows; for others nothing is stored.
    const HostContext &ctx = host_context();
    // On a 0 return neither output is written, so the caller must test the result before using
    // them.
    if (term != AMS_AC_TERM_J_OMEGA || ctx.mode != HostMode::Ac || !re || !im)
        return 0;
    *re = 0.0;
    *im = ctx.omega;
    return 1;
}

void Set_Qpin_Real(int32_t pin, double charge)
{
    PluginInstance *pi = instance_with_pin(pin, "Set_Qpin_Real");
    if (!pi)
        return;
    if (!pi->has_charges) {
        fault("Set_Qpin_Real: the interface file does not list \"charges\" under \"services\" (" +
              pi->model->plugin->interface_path() + ")");
        return;
    }
    // Only stored here, and flow_given stays unset, so the pin still needs its Set_Ipin_Real call.
    // In a transient step add_charge_currents adds ag0 times the charge plus history to the flow:
    // ag0 = 1e6 and 2e-9 C contribute 2e-3 A before history.
    pi->pin_charge[pin - 1] = charge;
}

void fas_add_charge_term_index(int32_t location, double term)
{
    // Uses the slot of the ordinary term at this location. In a transient step ag0 times the sum
    // joins that term: with ag0 = 1e6, 3e-12 adds 3e-6.
    add_term(location, "fas_add_charge_term_index", &PluginInstance::charge_term, term);
}

} // extern "C"
