// GREY-RADIATION_EXCHANGE: radiative heat exchange between two grey
// surfaces at the temperatures of pins p and m, in kelvin:
//
//     flow = sigma * eps * area * (Tp^4 - Tm^4)   from p to m
//
// A nonlinear element: the real-mode iteration hands the host the four
// derivatives of the pin flows with respect to the pin temperatures, so the
// host's Newton iteration converges on it; AC mode is the flow linearised at
// the last real-mode point (the operating point in an AC analysis).
// Everything but the descriptor has internal linkage.
#include "ac_functions.h"
#include "ams_host_services.h"
#include "ams_records.h"

extern "C" {

enum { G_EMISSIVITY = 0, G_AREA = 1 };
enum { Q_TP = 0, Q_TM = 1, Q_FLOW = 2 };
enum { PIN_P = 1, PIN_M = 2 };
// d(flow at row pin)/d(temperature of column pin)
enum { LOC_PP = 1, LOC_PM = 2, LOC_MP = 3, LOC_MM = 4, JACOBIAN_LOCATIONS = 4 };
enum { END_COMPUTED_KIND = 3 };

static const double STEFAN_BOLTZMANN = 5.670374419e-8; // W m^-2 K^-4

static double radiation_factor(const ams_instance *inst)
{
    return STEFAN_BOLTZMANN * ams_generic_value(inst, G_EMISSIVITY) * ams_generic_value(inst, G_AREA);
}

// Value of an across quantity: its plus node less its minus node, if any.
static double across_value(const ams_quantity *q)
{
    double v = *ams_node_value(q->plus);
    if (q->minus)
        v = v - *ams_node_value(q->minus);
    return v;
}

static ac_complex across_ac_value(const ams_quantity *q)
{
    if (q->minus)
        return ac_sub(*ams_node_ac_value(q->plus), *ams_node_ac_value(q->minus));
    return *ams_node_ac_value(q->plus);
}

static double fourth_power(double t)
{
    const double t2 = t * t;
    return t2 * t2;
}

// d(sigma eps A t^4)/dt
static double slope(double factor, double t) { return 4.0 * factor * (t * t * t); }

static void compute(ams_instance *inst)
{
    ams_terminal *p = ams_pin(inst, PIN_P);
    ams_terminal *m = ams_pin(inst, PIN_M);
    p->flow = 0.0;
    *ams_node_value(p) = VPin(PIN_P);
    m->flow = 0.0;
    *ams_node_value(m) = VPin(PIN_M);

    ams_quantity *tp = ams_qty(inst, Q_TP);
    ams_quantity *tm = ams_qty(inst, Q_TM);
    ams_quantity *flow = ams_qty(inst, Q_FLOW);
    *tp->value = across_value(tp);
    *tm->value = across_value(tm);
    *flow->value = radiation_factor(inst) * (fourth_power(*tp->value) - fourth_power(*tm->value));
    flow->plus->flow = flow->plus->flow + *flow->value;
    if (flow->minus)
        flow->minus->flow = flow->minus->flow - *flow->value;
}

// Small-signal flow around the temperatures the last real-mode computation
// left in the real parts of tp and tm.
static void ac_compute(ams_instance *inst)
{
    ams_terminal *p = ams_pin(inst, PIN_P);
    ams_terminal *m = ams_pin(inst, PIN_M);
    p->ac_flow = real2complex(0.0);
    VPin_Complex(ams_node_ac_value(p), PIN_P);
    m->ac_flow = real2complex(0.0);
    VPin_Complex(ams_node_ac_value(m), PIN_M);

    ams_quantity *tp = ams_qty(inst, Q_TP);
    ams_quantity *tm = ams_qty(inst, Q_TM);
    ams_quantity *flow = ams_qty(inst, Q_FLOW);
    *tp->ac_value = across_ac_value(tp);
    *tm->ac_value = across_ac_value(tm);
    const double k = radiation_factor(inst);
    *flow->ac_value =
        ac_sub(real_ac_mul(slope(k, *tp->value), *tp->ac_value), real_ac_mul(slope(k, *tm->value), *tm->ac_value));
    flow->plus->ac_flow = ac_add(flow->plus->ac_flow, *flow->ac_value);
    if (flow->minus)
        flow->minus->ac_flow = ac_sub(flow->minus->ac_flow, *flow->ac_value);
}

static void each_iter(ams_instance *inst, int32_t jacobian)
{
    compute(inst);
    Set_Ipin_Real(PIN_P, ams_pin(inst, PIN_P)->flow);
    Set_Ipin_Real(PIN_M, ams_pin(inst, PIN_M)->flow);
    if (jacobian) {
        const double k = radiation_factor(inst);
        const double gp = slope(k, *ams_qty(inst, Q_TP)->value);
        const double gm = slope(k, *ams_qty(inst, Q_TM)->value);
        fas_add_mat_term_index(LOC_PP, gp);
        fas_add_mat_term_index(LOC_PM, -gm);
        fas_add_mat_term_index(LOC_MP, -gp);
        fas_add_mat_term_index(LOC_MM, gm);
    }
}

static void each_iter_ac(ams_instance *inst, int32_t jacobian)
{
    ac_compute(inst);
    Set_Ipin_Complex(PIN_P, ams_pin(inst, PIN_P)->ac_flow);
    Set_Ipin_Complex(PIN_M, ams_pin(inst, PIN_M)->ac_flow);
    if (jacobian) {
        const double k = radiation_factor(inst);
        const double gp = slope(k, *ams_qty(inst, Q_TP)->value);
        const double gm = slope(k, *ams_qty(inst, Q_TM)->value);
        fas_add_mat_term_index_cmplx(LOC_PP, real2complex(gp));
        fas_add_mat_term_index_cmplx(LOC_PM, real2complex(-gm));
        fas_add_mat_term_index_cmplx(LOC_MP, real2complex(-gp));
        fas_add_mat_term_index_cmplx(LOC_MM, real2complex(gm));
    }
}

static void end_computed(ams_instance *inst)
{
    vhdl_update_fas_envir(inst->object_index);
    if (IS_AC_MODE())
        ac_compute(inst);
    else
        compute(inst);
}

static void elab_entry(ams_instance *inst, int32_t phase)
{
    if (phase == -1) {
        inst->elab_word = 0;
        sim_update_qexplt(ams_qty(inst, Q_FLOW));
    } else if (phase == 0) {
        add_endComputed(inst, end_computed, END_COMPUTED_KIND);
    }
}

static void elab_object(ams_instance *inst)
{
    inst->object_index = index_objet_courant();
    Set_Deriv(JACOBIAN_LOCATIONS);
}

static void elab_nothing(ams_instance *) {}

static void elab_locations(ams_instance *)
{
    fdr_reserve_mat_loc(LOC_PP, AMS_ROW_PIN, PIN_P, AMS_COL_PIN, PIN_P);
    fdr_reserve_mat_loc(LOC_PM, AMS_ROW_PIN, PIN_P, AMS_COL_PIN, PIN_M);
    fdr_reserve_mat_loc(LOC_MP, AMS_ROW_PIN, PIN_M, AMS_COL_PIN, PIN_P);
    fdr_reserve_mat_loc(LOC_MM, AMS_ROW_PIN, PIN_M, AMS_COL_PIN, PIN_M);
}

static const ams_elab_table elab_table = {{elab_object, elab_nothing, elab_locations, nullptr, nullptr}};
static const ams_iter_table iter_table = {{each_iter, each_iter_ac, nullptr}};

__attribute__((visibility("default"))) extern const ams_descriptor elab_funcs;
const ams_descriptor elab_funcs = {elab_entry, nullptr, nullptr, nullptr, &elab_table, &iter_table};

} // extern "C"
