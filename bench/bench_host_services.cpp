// Host services that do the least a host must, so the benchmarks measure the
// model and the runtime rather than the host.
#include <dlfcn.h>

#include <cstdlib>

#include "ams_host_services.h"
#include "bench_host.h"

namespace bench {
HostState host;
}

using bench::host;

extern "C" {

int32_t index_objet_courant(void) { return 0; }
void vhdl_update_fas_envir(int32_t) {}
int32_t IS_AC_MODE(void) { return host.ac_mode; }
void Set_Deriv(int32_t) {}
void fdr_reserve_mat_loc(int32_t, int32_t, int32_t, int32_t, int32_t) {}
void sim_update_qexplt(struct ams_quantity *) {}
void *vams_calloc(int32_t count, int32_t size) { return std::calloc(count, size); }
// Keeps only the latest callback; registering another replaces it.
void add_endComputed(struct ams_instance *, ams_end_computed_fn callback, int32_t) { host.callback = callback; }
// Pins count from 1, so pin 1 reads vpin[0]; the two-element arrays allow only 1 and 2.
double VPin(int32_t pin) { return host.vpin[pin - 1]; }
void VPin_Complex(ac_complex *value, int32_t pin) { *value = host.vpin_ac[pin - 1]; }
void Set_Ipin_Real(int32_t pin, double flow) { host.flow[pin - 1] = flow; }
void Set_Ipin_Complex(int32_t pin, ac_complex flow) { host.ac_flow[pin - 1] = flow; }
// Adds where the flow setters overwrite, so terms pile up until host.term is cleared.
void fas_add_mat_term_index(int32_t location, double term) { host.term[location - 1] += term; }
void fas_add_mat_term_index_cmplx(int32_t location, ac_complex term) { host.ac_term[location - 1].re += term.re; }
void ac_gcc_error_message(int32_t, const char *) { ++host.messages; }

double cbrt(double x) noexcept
{
    using fn = double (*)(double);
    // RTLD_NEXT finds the next cbrt in load order after this one, where a plain call would
    // recurse; the static keeps the lookup to the first call.
    static const fn libm_cbrt = reinterpret_cast<fn>(dlsym(RTLD_NEXT, "cbrt"));
    return libm_cbrt(x);
}

// Stores nothing, so sim_ztf_get_ac_orvo_numden returns v as passed.
int32_t get_fnz_ac_deriv(int32_t, double *, double *) { return 0; }

} // extern "C"
