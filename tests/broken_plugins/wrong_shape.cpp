// A descriptor whose AC iteration slot is empty. Every entry aborts: a host
// must reject the shape before calling anything.
#include <cstdlib>

#include "ams_records.h"

extern "C" {

static void entry(ams_instance *, int32_t) { std::abort(); }
static void elab(ams_instance *) { std::abort(); }
static void iterate(ams_instance *, int32_t) { std::abort(); }

static const ams_elab_table elab_table = {{elab, elab, elab, nullptr, nullptr}};
static const ams_iter_table iter_table = {{iterate, nullptr, nullptr}};
__attribute__((visibility("default"))) extern const ams_descriptor elab_funcs;
const ams_descriptor elab_funcs = {entry, nullptr, nullptr, nullptr, &elab_table, &iter_table};
}
