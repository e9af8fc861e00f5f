// Radiation between two grey surfaces, as examples/compiled_model computes
// it, with one of the mistakes a model writer plausibly makes chosen by
// generic 0 ("mode"); mode 0 makes none. Each mistake leaves the model
// loading and evaluating: only its results are wrong.
#include "ac_functions.h"
#include "ams_host_services.h"
#include "ams_records.h"

namespace {

enum Mode {
    WELL_BEHAVED = 0,
    UNSET_FLOW = 1,         // pin m's flow never handed over in real mode
    AC_JACOBIAN_TWICE = 2,  // the AC terms twice the real ones
    COLUMN_LEFT_OUT = 3,    // d/dV(m) neither reserved nor added
    AC_FLOW_TWICE = 4,      // the AC flows twice the small-signal value
    NO_CALLBACK = 5,        // add_endComputed never called
    JACOBIAN_FLIPPED = 6,   // every real term with the wrong sign
    JACOBIAN_HALF = 7,      // every real term half its size
    NO_JACOBIAN = 8,        // locations reserved, no term ever added
    TRANSPOSED = 9,         // locations 2 and 3 reserved at each other's place
    CALLBACK_NO_FLOWS = 10, // the callback recomputes the quantities, not the pins' flows
};

enum { G_MODE = 0, G_EMISSIVITY = 1, G_AREA = 2 };
enum { Q_TP = 0, Q_TM = 1, Q_FLOW = 2 };
enum { PIN_P = 1, PIN_M = 2 };
enum { LOC_PP = 1, LOC_PM = 2, LOC_MP = 3, LOC_MM = 4 };

const double STEFAN_BOLTZMANN = 5.670374419e-8;

int mode_of(const ams_instance *inst) { return static_cast<int>(ams_generic_value(inst, G_MODE)); }

double factor(const ams_instance *inst)
{
    return STEFAN_BOLTZMANN * ams_generic_value(inst, G_EMISSIVITY) * ams_generic_value(inst, G_AREA);
}

double across(const ams_quantity *q)
{
    double v = *ams_node_value(q->plus);
    if (q->minus)
        v = v - *ams_node_value(q->minus);
    return v;
}

double slope(double k, double t) { return 4.0 * k * (t * t * t); }

} // namespace

extern "C" {

static void compute(ams_instance *inst)
{
    ams_terminal *p = ams_pin(inst, PIN_P);
    ams_terminal *m = ams_pin(inst, PIN_M);
    p->flow = 0.0;
    *ams_node_value(p) = VPin(PIN_P);
    m->flow = 0.0;
    *ams_node_value(m) = VPin(PIN_M);
    const double tp = across(ams_qty(inst, Q_TP));
    const double tm = across(ams_qty(inst, Q_TM));
    *ams_qty(inst, Q_TP)->value = tp;
    *ams_qty(inst, Q_TM)->value = tm;
    const double flow = factor(inst) * (tp * tp * tp * tp - tm * tm * tm * tm);
    *ams_qty(inst, Q_FLOW)->value = flow;
    p->flow = p->flow + flow;
    m->flow = m->flow - flow;
}

static void ac_compute(ams_instance *inst)
{
    ams_terminal *p = ams_pin(inst, PIN_P);
    ams_terminal *m = ams_pin(inst, PIN_M);
    p->ac_flow = real2complex(0.0);
    VPin_Complex(ams_node_ac_value(p), PIN_P);
    m->ac_flow = real2complex(0.0);
    VPin_Complex(ams_node_ac_value(m), PIN_M);
    const ac_complex tp = *ams_node_ac_value(p);
    const ac_complex tm = *ams_node_ac_value(m);
    *ams_qty(inst, Q_TP)->ac_value = tp;
    *ams_qty(inst, Q_TM)->ac_value = tm;
    const double k = factor(inst);
    ac_complex flow = ac_sub(real_ac_mul(slope(k, *ams_qty(inst, Q_TP)->value), tp),
                             real_ac_mul(slope(k, *ams_qty(inst, Q_TM)->value), tm));
    if (mode_of(inst) == AC_FLOW_TWICE)
        flow = real_ac_mul(2.0, flow);
    *ams_qty(inst, Q_FLOW)->ac_value = flow;
    p->ac_flow = ac_add(p->ac_flow, flow);
    m->ac_flow = ac_sub(m->ac_flow, flow);
}

// The four derivatives d flow(row)/d T(column), as the mode bends them.
static void terms(ams_instance *inst, double out[4])
{
    const double k = factor(inst);
    const double gp = slope(k, *ams_qty(inst, Q_TP)->value);
    const double gm = slope(k, *ams_qty(inst, Q_TM)->value);
    out[0] = gp;
    out[1] = -gm;
    out[2] = -gp;
    out[3] = gm;
}

static void each_iter(ams_instance *inst, int32_t jacobian)
{
    const int mode = mode_of(inst);
    compute(inst);
    Set_Ipin_Real(PIN_P, ams_pin(inst, PIN_P)->flow);
    if (mode != UNSET_FLOW)
        Set_Ipin_Real(PIN_M, ams_pin(inst, PIN_M)->flow);
    if (!jacobian || mode == NO_JACOBIAN)
        return;
    double t[4];
    terms(inst, t);
    const double scale = mode == JACOBIAN_FLIPPED ? -1.0 : mode == JACOBIAN_HALF ? 0.5 : 1.0;
    for (int l = 0; l < 4; ++l)
        if (mode != COLUMN_LEFT_OUT || l == 0 || l == 2)
            fas_add_mat_term_index(l + 1, scale * t[l]);
}

static void each_iter_ac(ams_instance *inst, int32_t jacobian)
{
    const int mode = mode_of(inst);
    ac_compute(inst);
    Set_Ipin_Complex(PIN_P, ams_pin(inst, PIN_P)->ac_flow);
    Set_Ipin_Complex(PIN_M, ams_pin(inst, PIN_M)->ac_flow);
    if (!jacobian)
        return;
    double t[4];
    terms(inst, t);
    const double scale = mode == AC_JACOBIAN_TWICE ? 2.0 : 1.0;
    for (int l = 0; l < 4; ++l)
        if (mode != COLUMN_LEFT_OUT || l == 0 || l == 2)
            fas_add_mat_term_index_cmplx(l + 1, real2complex(scale * t[l]));
}

static void end_computed(ams_instance *inst)
{
    vhdl_update_fas_envir(inst->object_index);
    if (IS_AC_MODE())
        ac_compute(inst);
    else
        compute(inst);
    if (mode_of(inst) == CALLBACK_NO_FLOWS) {
        ams_pin(inst, PIN_P)->flow = 0.0;
        ams_pin(inst, PIN_M)->flow = 0.0;
    }
}

static void elab_entry(ams_instance *inst, int32_t phase)
{
    if (phase == -1) {
        inst->elab_word = 0;
        sim_update_qexplt(ams_qty(inst, Q_FLOW));
    } else if (phase == 0 && mode_of(inst) != NO_CALLBACK) {
        add_endComputed(inst, end_computed, 3);
    }
}

static void elab_object(ams_instance *inst)
{
    inst->object_index = index_objet_courant();
    Set_Deriv(4);
}

static void elab_nothing(ams_instance *) {}

static void elab_locations(ams_instance *inst)
{
    const int mode = mode_of(inst);
    fdr_reserve_mat_loc(LOC_PP, AMS_ROW_PIN, PIN_P, AMS_COL_PIN, PIN_P);
    if (mode == TRANSPOSED) {
        fdr_reserve_mat_loc(LOC_PM, AMS_ROW_PIN, PIN_M, AMS_COL_PIN, PIN_P);
        fdr_reserve_mat_loc(LOC_MP, AMS_ROW_PIN, PIN_P, AMS_COL_PIN, PIN_M);
    } else {
        if (mode != COLUMN_LEFT_OUT)
            fdr_reserve_mat_loc(LOC_PM, AMS_ROW_PIN, PIN_P, AMS_COL_PIN, PIN_M);
        fdr_reserve_mat_loc(LOC_MP, AMS_ROW_PIN, PIN_M, AMS_COL_PIN, PIN_P);
    }
    if (mode != COLUMN_LEFT_OUT)
        fdr_reserve_mat_loc(LOC_MM, AMS_ROW_PIN, PIN_M, AMS_COL_PIN, PIN_M);
}

static const ams_elab_table elab = {{elab_object, elab_nothing, elab_locations, nullptr, nullptr}};
static const ams_iter_table iter = {{each_iter, each_iter_ac, nullptr}};
__attribute__((visibility("default"))) extern const ams_descriptor elab_funcs;
const ams_descriptor elab_funcs = {elab_entry, nullptr, nullptr, nullptr, &elab, &iter};
}
