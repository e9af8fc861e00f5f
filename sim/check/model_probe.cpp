/*
 * Runs the checked instance through the engine's real and AC assembly and copies what it left
 * behind into samples that later evaluations do not change. The end_computed pair instead wipes
 * the pin fields and the computed quantities of its mode, runs the end-of-computation step and
 * reads back what that step wrote. The assembled matrix values and right-hand sides land in member
 * buffers that nothing here reads.
 */
#include "check/model_probe.h"

#include <limits>
#include <type_traits>

#include "engine/evaluate.h"

namespace ams {

namespace {

// T picks the store: double reads the real values and complex the AC ones, so a sample never mixes
// the two modes.
template <class T>
std::vector<T> quantities_of(PluginInstance &pi)
{
    std::vector<T> out;
    for (int q = 0; q < pi.records->quantity_count(); ++q) {
        if constexpr (std::is_same_v<T, double>) {
            out.push_back(pi.records->quantity_value(q));
        } else {
            const ac_complex v = pi.records->quantity_ac_value(q);
            out.emplace_back(v.re, v.im);
        }
    }
    return out;
}

template <class T>
std::vector<T> pin_fields_of(PluginInstance &pi)
{
    std::vector<T> out;
    for (int p = 0; p < pi.records->pin_count(); ++p) {
        const ams_terminal *t = pi.records->terminal(p);
        if constexpr (std::is_same_v<T, double>)
            out.push_back(t->flow);
        else
            out.emplace_back(t->ac_flow.re, t->ac_flow.im);
    }
    return out;
}

// Names the point in the messages of the services the probe calls.
class Label {
public:
    // The destructor clears the label on error returns too. It does not put an earlier label back,
    // so two of these must not be nested on one RunState.
    Label(RunState &run, const std::string &label) : run_(run) { run.point_label = label; }
    ~Label() { run_.point_label.clear(); }
    Label(const Label &) = delete;
    Label &operator=(const Label &) = delete;

private:
    RunState &run_;
};

} // namespace

Expected<RealSample> ModelProbe::real(const std::vector<double> &x, const std::string &label)
{
    // Has to be a named object: a temporary would clear the label before the assembly runs.
    Label named(bench_.run, label);
    if (Status s = assemble_real(*bench_.circuit, bench_.run, RealPoint{}, x, values_, rhs_); !s)
        return s.error();
    PluginInstance &pi = *bench_.instance;
    return RealSample{pi.pin_flow, pi.term, pi.term_given, quantities_of<double>(pi), pi.pin_charge, pi.charge_term};
}

Expected<AcSample> ModelProbe::ac(const std::vector<std::complex<double>> &x, const std::string &label)
{
    Label named(bench_.run, label);
    if (Status s = assemble_ac(*bench_.circuit, bench_.run, kCheckOmega, x, values_ac_, rhs_ac_); !s)
        return s.error();
    PluginInstance &pi = *bench_.instance;
    // The charge vectors stay empty because a Sample carries charges in real mode only.
    return AcSample{pi.pin_flow_ac, pi.term_ac, pi.term_given, quantities_of<std::complex<double>>(pi), {}, {}};
}

// NaN serves as the mark because a comparison with it is false: a field the callback fails to
// write cannot pass close(), whereas a value left from the evaluation would look right.
void ModelProbe::forget_quantities(bool ac)
{
    PluginInstance &pi = *bench_.instance;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (int p = 0; p < pi.records->pin_count(); ++p) {
        ams_terminal *t = pi.records->terminal(p);
        if (ac)
            t->ac_flow = {nan, nan};
        else
            t->flow = nan;
    }
    const auto &mi = pi.model->interface;
    // One index q serves both the records and the interface file's list, so the two must hold the
    // quantities in the same order. Inputs are skipped and keep their values.
    for (int q = 0; q < pi.records->quantity_count(); ++q) {
        if (mi.quantities[static_cast<size_t>(q)].role == InterfaceQuantity::Role::Input)
            continue;
        if (ac)
            pi.records->quantity_ac_value(q) = {nan, nan};
        else
            pi.records->quantity_value(q) = nan;
    }
}

Expected<Recomputed<double>> ModelProbe::end_computed(const std::vector<double> &x)
{
    forget_quantities(false);
    if (Status s = end_of_computation(*bench_.circuit, bench_.run, x); !s)
        return s.error();
    return Recomputed<double>{quantities_of<double>(*bench_.instance), pin_fields_of<double>(*bench_.instance)};
}

Expected<Recomputed<std::complex<double>>> ModelProbe::end_computed_ac(const std::vector<std::complex<double>> &x)
{
    using cd = std::complex<double>;
    forget_quantities(true);
    if (Status s = end_of_computation_ac(*bench_.circuit, bench_.run, kCheckOmega, x); !s)
        return s.error();
    return Recomputed<cd>{quantities_of<cd>(*bench_.instance), pin_fields_of<cd>(*bench_.instance)};
}

} // namespace ams
