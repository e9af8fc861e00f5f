// IDEAL-Q_TO_HEAT_FLOW: heat flow from pin p to pin m equals K times the
// input quantity q; the across quantity is the node difference p - m.
// Everything but the descriptor has internal linkage; the host reaches the
// entries through elab_funcs, its tables and the registered callback.
#include "ac_functions.h"
#include "ams_host_services.h"
#include "ams_records.h"

namespace {

enum { Q_INPUT = 0, Q_ACROSS = 1, Q_THROUGH = 2 };

// The places one evaluation reads and writes, resolved from the records
// before the first host call, for real values (double) or AC values
// (ac_complex). The records' pointers stay fixed for the life of the
// instance; only the values behind them change, and those are read where
// each step reads them. Resolving up front lets the pointer chase run
// alongside the host calls instead of after them.
template <typename V>
struct Places {
    ams_terminal *pin1, *pin2;
    V *node1, *node2;
    const V *input;
    V *across, *through;
    const V *across_plus, *across_minus; // across_minus null: no minus terminal
    ams_terminal *through_plus, *through_minus;
    const double *k;
};

template <typename V>
inline Places<V> places_of(const ams_instance *inst, V *ams_node::*node_value, V *ams_quantity::*qty_value)
{
    const ams_quantity *q1 = ams_qty(inst, Q_ACROSS);
    const ams_quantity *q2 = ams_qty(inst, Q_THROUGH);
    Places<V> at;
    at.pin1 = ams_pin(inst, 1);
    at.pin2 = ams_pin(inst, 2);
    at.node1 = at.pin1->node->*node_value;
    at.node2 = at.pin2->node->*node_value;
    at.input = ams_qty(inst, Q_INPUT)->*qty_value;
    at.across = q1->*qty_value;
    at.through = q2->*qty_value;
    at.across_plus = q1->plus->node->*node_value;
    at.across_minus = q1->minus ? q1->minus->node->*node_value : nullptr;
    at.through_plus = q2->plus;
    at.through_minus = q2->minus;
    at.k = &inst->generics[0]->value;
    return at;
}

inline Places<double> real_places(const ams_instance *inst)
{
    return places_of(inst, &ams_node::value, &ams_quantity::value);
}

inline Places<ac_complex> ac_places(const ams_instance *inst)
{
    return places_of(inst, &ams_node::ac_value, &ams_quantity::ac_value);
}

} // namespace

// Internal linkage but unmangled names, so a symbol table reads like the
// model's own vocabulary.
extern "C" {

enum { LOC_PIN1 = 1, LOC_PIN2 = 2, JACOBIAN_LOCATIONS = 2, END_COMPUTED_KIND = 3 };

// Written by each instance's elaboration, read by nobody.
static void *volatile rg = nullptr;

// Flows are cleared first so nothing carries over between computations.
static inline void compute_real(const Places<double> &at)
{
    at.pin1->flow = 0.0;
    *at.node1 = VPin(1);
    at.pin2->flow = 0.0;
    *at.node2 = VPin(2);

    double across = *at.across_plus;
    if (at.across_minus)
        across = across - *at.across_minus;
    *at.across = across;

    const double through = *at.k * *at.input;
    *at.through = through;
    at.through_plus->flow = at.through_plus->flow + through;
    if (at.through_minus)
        at.through_minus->flow = at.through_minus->flow - through;
}

static inline void compute_ac(const Places<ac_complex> &at)
{
    at.pin1->ac_flow.re = 0.0;
    at.pin1->ac_flow.im = 0.0;
    VPin_Complex(at.node1, 1);
    at.pin2->ac_flow.re = 0.0;
    at.pin2->ac_flow.im = 0.0;
    VPin_Complex(at.node2, 2);

    double re = at.across_plus->re;
    if (at.across_minus)
        re = re - at.across_minus->re;
    at.across->re = re;
    double im = at.across_plus->im;
    if (at.across_minus)
        im = im - at.across_minus->im;
    at.across->im = im;

    const ac_complex through = real_ac_mul(*at.k, *at.input);
    *at.through = through;
    at.through_plus->ac_flow.re = at.through_plus->ac_flow.re + through.re;
    at.through_plus->ac_flow.im = at.through_plus->ac_flow.im + through.im;
    if (at.through_minus) {
        at.through_minus->ac_flow.re = at.through_minus->ac_flow.re - through.re;
        at.through_minus->ac_flow.im = at.through_minus->ac_flow.im - through.im;
    }
}

static void ams__compute_explicit(ams_instance *inst) { compute_real(real_places(inst)); }

static void ams__ac_compute_explicit(ams_instance *inst) { compute_ac(ac_places(inst)); }

// d(flow pin k)/d(q) at location k: K and -K, the latter by sign flip.
static void ams__each_iter(ams_instance *inst, int32_t jacobian)
{
    const Places<double> at = real_places(inst);
    compute_real(at);
    Set_Ipin_Real(1, at.pin1->flow);
    Set_Ipin_Real(2, at.pin2->flow);
    if (jacobian) {
        const double k = *at.k;
        fas_add_mat_term_index(LOC_PIN1, k);
        fas_add_mat_term_index(LOC_PIN2, -k);
    }
}

static void ams__each_iter_AC(ams_instance *inst, int32_t jacobian)
{
    const Places<ac_complex> at = ac_places(inst);
    compute_ac(at);
    Set_Ipin_Complex(1, at.pin1->ac_flow);
    Set_Ipin_Complex(2, at.pin2->ac_flow);
    if (jacobian) {
        const double k = *at.k;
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

static const ams_elab_table ams__elab_orvo = {{ams__elab_orvo_1, ams__elab_orvo_2, ams__elab_orvo_3, nullptr, nullptr}};

static const ams_iter_table ams__each_iter_fct_t = {{ams__each_iter, ams__each_iter_AC, nullptr}};

__attribute__((visibility("default"))) extern const ams_descriptor elab_funcs;
const ams_descriptor elab_funcs = {elab_desent, nullptr, nullptr, nullptr, &ams__elab_orvo, &ams__each_iter_fct_t};

} // extern "C"
