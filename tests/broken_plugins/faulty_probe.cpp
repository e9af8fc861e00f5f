// A model that misuses the host services on request (generic 0, "mode"),
// so the host's checks can be seen to catch each misuse. Mode 14 misbehaves
// only after the host's trial evaluations, as a model might at some point of
// an analysis. Mode 0 behaves
// like a converter: flow K*q from pin 1 to pin 2; mode 12 makes the flow
// K*q^2, a nonlinear device; mode 13 a conductance K between its pins, with
// its Jacobian on the pins' own columns; mode 21 crashes the process that
// evaluates it; mode 22 counts its end-of-computation callbacks in its
// through quantity, which its iterations leave alone.
#include <csignal>
#include <cstdlib>

#include "ams_host_services.h"
#include "ams_records.h"

namespace {

enum Mode {
    WELL_BEHAVED = 0,
    BAD_ROW_LETTER = 1,
    BAD_ROW_PIN = 2,
    BAD_COLUMN = 3,
    UNRESERVED_TERM = 4,
    VPIN_OUT_OF_RANGE = 5,
    SET_IPIN_OUT_OF_RANGE = 6,
    REPORTS_MESSAGE = 7,
    LOCATION_BEYOND_COUNT = 8,
    LOCATION_TWICE = 9,
    UNRESERVED_TERM_AC_ONLY = 10,
    BAD_PIN_COLUMN = 11,
    NONLINEAR = 12,
    PIN_CONDUCTANCE = 13,
    VPIN_OUT_OF_RANGE_LATER = 14,
    CALLBACK_OUTSIDE_LIBRARY = 15,
    CALLBACK_DURING_EVALUATION = 16,
    HUGE_BLOCK = 17,
    FOREIGN_QUANTITY = 18,
    NULL_AC_VALUE = 19,
    TESTS_UNDECLARED_GENERIC = 20,
    CRASHES = 21,
    COUNTS_CALLBACKS = 22,
};

// Real-mode evaluations since elaboration; the host's trials take 3.
int evaluations = 0;
void no_callback(ams_instance *) {}

int mode_of(const ams_instance *inst) { return static_cast<int>(ams_generic_value(inst, 0)); }
double k_of(const ams_instance *inst) { return ams_generic_value(inst, 1); }
double q_of(const ams_instance *inst) { return *ams_qty(inst, 0)->value; }

} // namespace

extern "C" {

static void iterate(ams_instance *inst, int32_t jacobian)
{
    const int mode = mode_of(inst);
    const double k = k_of(inst), q = q_of(inst);
    if (mode == VPIN_OUT_OF_RANGE || (mode == VPIN_OUT_OF_RANGE_LATER && ++evaluations > 3))
        VPin(3);
    if (mode == CALLBACK_DURING_EVALUATION)
        add_endComputed(inst, no_callback, 3);
    if (mode == REPORTS_MESSAGE)
        ac_gcc_error_message(0, "Divide by 0 error");
    if (mode == CRASHES)
        raise(SIGSEGV);
    if (mode == PIN_CONDUCTANCE) {
        const double flow = k * (VPin(1) - VPin(2));
        Set_Ipin_Real(1, flow);
        Set_Ipin_Real(2, -flow);
        if (jacobian) {
            fas_add_mat_term_index(1, k);
            fas_add_mat_term_index(2, -k);
            fas_add_mat_term_index(3, -k);
            fas_add_mat_term_index(4, k);
        }
        return;
    }
    double flow = mode == NONLINEAR ? k * q * q : k * q;
    const double slope = mode == NONLINEAR ? 2.0 * k * q : k;
    if (mode == TESTS_UNDECLARED_GENERIC && ams_generic_value(inst, 2) > 0.0)
        flow = -flow;
    if (mode != COUNTS_CALLBACKS)
        *ams_qty(inst, 1)->value = flow;
    Set_Ipin_Real(mode == SET_IPIN_OUT_OF_RANGE ? 0 : 1, flow);
    Set_Ipin_Real(2, -flow);
    if (jacobian) {
        fas_add_mat_term_index(1, slope);
        fas_add_mat_term_index(mode == UNRESERVED_TERM ? 9 : 2, -slope);
    }
}

// Small-signal: slope at the operating point times the input's AC value.
static void iterate_ac(ams_instance *inst, int32_t jacobian)
{
    const int mode = mode_of(inst);
    const double k = k_of(inst), q = q_of(inst);
    const double slope = mode == NONLINEAR ? 2.0 * k * q : k;
    const ac_complex qa = *ams_qty(inst, 0)->ac_value;
    const ac_complex flow = {slope * qa.re, slope * qa.im};
    const ac_complex back = {-flow.re, -flow.im};
    *ams_qty(inst, 1)->ac_value = flow;
    ac_complex v;
    VPin_Complex(mode == NULL_AC_VALUE ? nullptr : &v, mode == VPIN_OUT_OF_RANGE ? 5 : 1);
    Set_Ipin_Complex(mode == SET_IPIN_OUT_OF_RANGE ? 3 : 1, flow);
    Set_Ipin_Complex(2, back);
    if (jacobian) {
        const bool bad = mode == UNRESERVED_TERM || mode == UNRESERVED_TERM_AC_ONLY;
        fas_add_mat_term_index_cmplx(1, ac_complex{slope, 0.0});
        fas_add_mat_term_index_cmplx(bad ? 9 : 2, ac_complex{-slope, 0.0});
    }
}

static void count_callback(ams_instance *inst) { *ams_qty(inst, 1)->value += 1.0; }

static void entry(ams_instance *inst, int32_t phase)
{
    if (phase != 0)
        return;
    evaluations = 0;
    switch (mode_of(inst)) {
    case CALLBACK_OUTSIDE_LIBRARY:
        add_endComputed(inst, reinterpret_cast<ams_end_computed_fn>(&std::abort), 3);
        break;
    case HUGE_BLOCK:
        vams_calloc(0x7fffffff, 0x7fffffff);
        break;
    case FOREIGN_QUANTITY:
        sim_update_qexplt(nullptr);
        break;
    case COUNTS_CALLBACKS:
        vams_calloc(1, 12);
        add_endComputed(inst, count_callback, 3);
        break;
    default:
        vams_calloc(1, 12);
    }
}

static void elab_1(ams_instance *inst)
{
    inst->object_index = index_objet_courant();
    Set_Deriv(mode_of(inst) == PIN_CONDUCTANCE ? 4 : 2);
}

static void elab_2(ams_instance *) {}

static void elab_3(ams_instance *inst)
{
    switch (mode_of(inst)) {
    case BAD_ROW_LETTER:
        fdr_reserve_mat_loc(1, 'X', 1, AMS_COL_QUANTITY, 1);
        break;
    case BAD_ROW_PIN:
        fdr_reserve_mat_loc(1, AMS_ROW_PIN, 3, AMS_COL_QUANTITY, 1);
        break;
    case BAD_COLUMN:
        fdr_reserve_mat_loc(1, AMS_ROW_PIN, 1, AMS_COL_QUANTITY, 2);
        break;
    case BAD_PIN_COLUMN:
        fdr_reserve_mat_loc(1, AMS_ROW_PIN, 1, AMS_COL_PIN, 3);
        break;
    case LOCATION_BEYOND_COUNT:
        fdr_reserve_mat_loc(3, AMS_ROW_PIN, 1, AMS_COL_QUANTITY, 1);
        break;
    case LOCATION_TWICE:
        fdr_reserve_mat_loc(1, AMS_ROW_PIN, 1, AMS_COL_QUANTITY, 1);
        fdr_reserve_mat_loc(1, AMS_ROW_PIN, 2, AMS_COL_QUANTITY, 1);
        break;
    case PIN_CONDUCTANCE:
        fdr_reserve_mat_loc(1, AMS_ROW_PIN, 1, AMS_COL_PIN, 1);
        fdr_reserve_mat_loc(2, AMS_ROW_PIN, 1, AMS_COL_PIN, 2);
        fdr_reserve_mat_loc(3, AMS_ROW_PIN, 2, AMS_COL_PIN, 1);
        fdr_reserve_mat_loc(4, AMS_ROW_PIN, 2, AMS_COL_PIN, 2);
        break;
    default:
        fdr_reserve_mat_loc(1, AMS_ROW_PIN, 1, AMS_COL_QUANTITY, 1);
        fdr_reserve_mat_loc(2, AMS_ROW_PIN, 2, AMS_COL_QUANTITY, 1);
        break;
    }
}

static const ams_elab_table elab = {{elab_1, elab_2, elab_3, nullptr, nullptr}};
static const ams_iter_table iter = {{iterate, iterate_ac, nullptr}};
__attribute__((visibility("default"))) extern const ams_descriptor elab_funcs;
const ams_descriptor elab_funcs = {entry, nullptr, nullptr, nullptr, &elab, &iter};
}
