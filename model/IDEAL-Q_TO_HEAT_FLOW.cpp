// IDEAL-Q_TO_HEAT_FLOW: heat flow from pin p to pin m equals K times the
// input quantity q; the across quantity is the node difference p - m.
// Everything but the descriptor has internal linkage; the host reaches the
// entries through elab_funcs, its tables and the registered callback.
#include "ac_functions.h"
#include "ams_host_services.h"
#include "ams_records.h"

// Internal linkage but unmangled names, so a symbol table reads like the
// model's own vocabulary.
extern "C" {

enum { Q_INPUT = 0, Q_ACROSS = 1, Q_THROUGH = 2 };
enum { LOC_PIN1 = 1, LOC_PIN2 = 2, JACOBIAN_LOCATIONS = 2, END_COMPUTED_KIND = 3 };

// Written by each instance's elaboration, read by nobody.
static void *volatile rg = nullptr;

static double k_factor(const ams_instance *inst) { return ams_generic_value(inst, 0); }

// Flows are cleared first so nothing carries over between computations.
static void ams__compute_explicit(ams_instance *inst)
{
    ams_terminal *p1 = ams_pin(inst, 1);
    ams_terminal *p2 = ams_pin(inst, 2);
    p1->flow = 0.0;
    *ams_node_value(p1) = VPin(1);
    p2->flow = 0.0;
    *ams_node_value(p2) = VPin(2);

    ams_quantity *q0 = ams_qty(inst, Q_INPUT);
    ams_quantity *q1 = ams_qty(inst, Q_ACROSS);
    ams_quantity *q2 = ams_qty(inst, Q_THROUGH);

    double across = *ams_node_value(q1->plus);
    if (q1->minus)
        across = across - *ams_node_value(q1->minus);
    *q1->value = across;

    *q2->value = k_factor(inst) * *q0->value;
    q2->plus->flow = q2->plus->flow + *q2->value;
    if (q2->minus)
        q2->minus->flow = q2->minus->flow - *q2->value;
}

static void ams__ac_compute_explicit(ams_instance *inst)
{
    ams_terminal *p1 = ams_pin(inst, 1);
    ams_terminal *p2 = ams_pin(inst, 2);
    p1->ac_flow.re = 0.0;
    p1->ac_flow.im = 0.0;
    VPin_Complex(ams_node_ac_value(p1), 1);
    p2->ac_flow.re = 0.0;
    p2->ac_flow.im = 0.0;
    VPin_Complex(ams_node_ac_value(p2), 2);

    ams_quantity *q0 = ams_qty(inst, Q_INPUT);
    ams_quantity *q1 = ams_qty(inst, Q_ACROSS);
    ams_quantity *q2 = ams_qty(inst, Q_THROUGH);

    double re = ams_node_ac_value(q1->plus)->re;
    if (q1->minus)
        re = re - ams_node_ac_value(q1->minus)->re;
    q1->ac_value->re = re;
    double im = ams_node_ac_value(q1->plus)->im;
    if (q1->minus)
        im = im - ams_node_ac_value(q1->minus)->im;
    q1->ac_value->im = im;

    *q2->ac_value = real_ac_mul(k_factor(inst), *q0->ac_value);
    q2->plus->ac_flow.re = q2->plus->ac_flow.re + q2->ac_value->re;
    q2->plus->ac_flow.im = q2->plus->ac_flow.im + q2->ac_value->im;
    if (q2->minus) {
        q2->minus->ac_flow.re = q2->minus->ac_flow.re - q2->ac_value->re;
        q2->minus->ac_flow.im = q2->minus->ac_flow.im - q2->ac_value->im;
    }
}

// d(flow pin k)/d(q) at location k: K and -K, the latter by sign flip.
static void ams__each_iter(ams_instance *inst, int32_t jacobian)
{
    ams__compute_explicit(inst);
    Set_Ipin_Real(1, ams_pin(inst, 1)->flow);
    Set_Ipin_Real(2, ams_pin(inst, 2)->flow);
    if (jacobian) {
        const double k = k_factor(inst);
        fas_add_mat_term_index(LOC_PIN1, k);
        fas_add_mat_term_index(LOC_PIN2, -k);
    }
}

static void ams__each_iter_AC(ams_instance *inst, int32_t jacobian)
{
    ams__ac_compute_explicit(inst);
    Set_Ipin_Complex(1, ams_pin(inst, 1)->ac_flow);
    Set_Ipin_Complex(2, ams_pin(inst, 2)->ac_flow);
    if (jacobian) {
        const double k = k_factor(inst);
        fas_add_mat_term_index_cmplx(LOC_PIN1, real2complex(k));
        fas_add_mat_term_index_cmplx(LOC_PIN2, real2complex(-k));
    }
}

// Recomputes quantities in the host's mode; reports nothing.
static void ams__end_computed(ams_instance *inst)
{
    vhdl_update_fas_envir(inst->object_index);
    if (IS_AC_MODE())
        ams__ac_compute_explicit(inst);
    else
        ams__compute_explicit(inst);
}

static void elab_desent(ams_instance *inst, int32_t phase)
{
    if (phase == -1) {
        ams_qty(inst, Q_INPUT)->elab_mark = -1;
        inst->elab_word = 0;
        sim_update_qexplt(ams_qty(inst, Q_THROUGH));
    } else if (phase == 0) {
        rg = vams_calloc(1, 12);
        add_endComputed(inst, ams__end_computed, END_COMPUTED_KIND);
    }
}

static void ams__elab_orvo_1(ams_instance *inst)
{
    inst->object_index = index_objet_courant();
    Set_Deriv(JACOBIAN_LOCATIONS);
}

static void ams__elab_orvo_2(ams_instance *) {}

// Row 'P' k is pin k; column 'C' 1 is the input quantity.
static void ams__elab_orvo_3(ams_instance *)
{
    fdr_reserve_mat_loc(LOC_PIN1, AMS_ROW_PIN, 1, AMS_COL_QUANTITY, 1);
    fdr_reserve_mat_loc(LOC_PIN2, AMS_ROW_PIN, 2, AMS_COL_QUANTITY, 1);
}

static const ams_elab_table ams__elab_orvo = {
    {ams__elab_orvo_1, ams__elab_orvo_2, ams__elab_orvo_3, nullptr, nullptr}};

static const ams_iter_table ams__each_iter_fct_t = {{ams__each_iter, ams__each_iter_AC, nullptr}};

__attribute__((visibility("default"))) extern const ams_descriptor elab_funcs;
const ams_descriptor elab_funcs = {
    elab_desent, nullptr, nullptr, nullptr, &ams__elab_orvo, &ams__each_iter_fct_t};

} // extern "C"
