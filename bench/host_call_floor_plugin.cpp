// The floor of a model iteration: a plug-in, built as the model is, whose
// iteration entries make the model's host calls and nothing else. What a
// model costs beyond this is its own work; calling host services from a
// plug-in (through its GOT, across modules) is paid by any model.
#include "ams_host_services.h"
#include "ams_records.h"

extern "C" {

static double node_value[2];
static ac_complex node_ac_value[2];
static double flow[2] = {0.8 * 3.0, -0.8 * 3.0};
static ac_complex ac_flow[2] = {{0.8, -0.8}, {-0.8, 0.8}};
static double k_factor = 0.8;

static void host_calls_real(ams_instance *, int32_t jacobian)
{
    node_value[0] = VPin(1);
    node_value[1] = VPin(2);
    Set_Ipin_Real(1, flow[0]);
    Set_Ipin_Real(2, flow[1]);
    if (jacobian) {
        fas_add_mat_term_index(1, k_factor);
        fas_add_mat_term_index(2, -k_factor);
    }
}

static void host_calls_ac(ams_instance *, int32_t jacobian)
{
    VPin_Complex(&node_ac_value[0], 1);
    VPin_Complex(&node_ac_value[1], 2);
    Set_Ipin_Complex(1, ac_flow[0]);
    Set_Ipin_Complex(2, ac_flow[1]);
    if (jacobian) {
        fas_add_mat_term_index_cmplx(1, ac_complex{k_factor, 0.0});
        fas_add_mat_term_index_cmplx(2, ac_complex{-k_factor, 0.0});
    }
}

__attribute__((visibility("default"))) extern const ams_iter_table host_call_floor;
const ams_iter_table host_call_floor = {{host_calls_real, host_calls_ac, nullptr}};

} // extern "C"
