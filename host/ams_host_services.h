/* Services that a model plug-in imports from the host simulator's
 * executable. They stay undefined in the plug-in and bind at load time, so
 * they keep default visibility even when the plug-in hides everything else.
 * Services that concern one instance but take none act on the host's
 * current object. Pins count from 1. */
#ifndef AMS_HOST_SERVICES_H
#define AMS_HOST_SERVICES_H

#include <stdint.h>

#include "ac_complex.h"

#if defined(__GNUC__)
#define AMS_HOST_API __attribute__((visibility("default")))
#else
#define AMS_HOST_API
#endif

#ifdef __cplusplus
#define AMS_HOST_NOEXCEPT noexcept
extern "C" {
#else
#define AMS_HOST_NOEXCEPT
#endif

struct ams_instance;
struct ams_quantity;

typedef void (*ams_end_computed_fn)(struct ams_instance *inst);

AMS_HOST_API int32_t index_objet_courant(void);
AMS_HOST_API void vhdl_update_fas_envir(int32_t object_index);
AMS_HOST_API int32_t IS_AC_MODE(void);
AMS_HOST_API void Set_Deriv(int32_t count);
AMS_HOST_API void fdr_reserve_mat_loc(int32_t location, int32_t row_letter, int32_t row,
                                      int32_t col_letter, int32_t col);
AMS_HOST_API void sim_update_qexplt(struct ams_quantity *q);
AMS_HOST_API void *vams_calloc(int32_t count, int32_t size);
AMS_HOST_API void add_endComputed(struct ams_instance *inst, ams_end_computed_fn callback,
                                  int32_t kind);
AMS_HOST_API double VPin(int32_t pin);
AMS_HOST_API void VPin_Complex(ac_complex *value, int32_t pin);
AMS_HOST_API void Set_Ipin_Real(int32_t pin, double flow);
AMS_HOST_API void Set_Ipin_Complex(int32_t pin, ac_complex flow);
AMS_HOST_API void fas_add_mat_term_index(int32_t location, double term);
AMS_HOST_API void fas_add_mat_term_index_cmplx(int32_t location, ac_complex term);
AMS_HOST_API void ac_gcc_error_message(int32_t word, const char *message);
/* Same name as the math library's cube root on purpose: the host's export
 * must win at load time, and it is noexcept to match <math.h>. */
AMS_HOST_API double cbrt(double x) AMS_HOST_NOEXCEPT;
AMS_HOST_API int32_t get_fnz_ac_deriv(int32_t term, double *re, double *im);

#ifdef __cplusplus
}
#endif

#endif
