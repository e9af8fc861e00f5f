// A converter whose flow is the cube root of its input, K*cbrt(q) from pin 1
// to pin 2: its results show which cbrt the plug-in is bound to.
#include "ams_host_services.h"
#include "ams_records.h"

extern "C" {

static void iterate(ams_instance *inst, int32_t jacobian)
{
    const double k = ams_generic_value(inst, 0), q = *ams_qty(inst, 0)->value;
    const double root = cbrt(q);
    const double flow = k * root;
    *ams_qty(inst, 1)->value = flow;
    Set_Ipin_Real(1, flow);
    Set_Ipin_Real(2, -flow);
    if (jacobian) {
        // d/dq cbrt(q) = cbrt(q) / (3 q), taken as 0 at q = 0
        const double slope = q != 0.0 ? k * root / (3.0 * q) : 0.0;
        fas_add_mat_term_index(1, slope);
        fas_add_mat_term_index(2, -slope);
    }
}

static void iterate_ac(ams_instance *, int32_t) {}

static void entry(ams_instance *, int32_t phase)
{
    if (phase == 0)
        vams_calloc(1, 8);
}

static void elab_1(ams_instance *inst)
{
    inst->object_index = index_objet_courant();
    Set_Deriv(2);
}

static void elab_2(ams_instance *) {}

static void elab_3(ams_instance *)
{
    fdr_reserve_mat_loc(1, AMS_ROW_PIN, 1, AMS_COL_QUANTITY, 1);
    fdr_reserve_mat_loc(2, AMS_ROW_PIN, 2, AMS_COL_QUANTITY, 1);
}

static const ams_elab_table elab = {{elab_1, elab_2, elab_3, nullptr, nullptr}};
static const ams_iter_table iter = {{iterate, iterate_ac, nullptr}};
__attribute__((visibility("default"))) extern const ams_descriptor elab_funcs;
const ams_descriptor elab_funcs = {entry, nullptr, nullptr, nullptr, &elab, &iter};
}
