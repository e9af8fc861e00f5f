// Needs a host function no host defines: loading must fail and say which.
#include "ams_records.h"

extern "C" void ams_service_nobody_provides(int);

extern "C" {

static void entry(ams_instance *, int32_t phase) { ams_service_nobody_provides(phase); }
static void nothing(ams_instance *) {}
static void iterate(ams_instance *, int32_t) {}

static const ams_elab_table elab = {{nothing, nothing, nothing, nullptr, nullptr}};
static const ams_iter_table iter = {{iterate, iterate, nullptr}};
__attribute__((visibility("default"))) extern const ams_descriptor elab_funcs;
const ams_descriptor elab_funcs = {entry, nullptr, nullptr, nullptr, &elab, &iter};
}
