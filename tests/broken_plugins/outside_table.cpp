// A descriptor whose iteration table points into the C library, and whose
// entries abort: the host must refuse the pointer before reading through it.
#include <cstdlib>

#include "ams_records.h"

extern "C" {

static void entry(ams_instance *, int32_t) { std::abort(); }
static void elab(ams_instance *) { std::abort(); }

static const ams_elab_table elab_table = {{elab, elab, elab, nullptr, nullptr}};
__attribute__((visibility("default"))) extern const ams_descriptor elab_funcs;
const ams_descriptor elab_funcs = {entry,   nullptr,     nullptr,
                                   nullptr, &elab_table, reinterpret_cast<const ams_iter_table *>(&std::abort)};
}
