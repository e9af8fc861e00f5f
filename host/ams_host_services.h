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

/* Charges, for models whose flows have a part that is the time derivative
 * of a charge (a 'dot): in real mode the model hands the host each pin's
 * charge and the charge's derivatives at its reserved Jacobian locations
 * (locations may carry flow terms, charge terms or both). The host
 * integrates the charges with the run's method in a transient, adds their
 * derivatives to the pins' flows and estimates their truncation error; DC
 * leaves them out. An interface file lists "charges" under "services" when
 * its model calls these. */
AMS_HOST_API void Set_Qpin_Real(int32_t pin, double charge);
AMS_HOST_API void fas_add_charge_term_index(int32_t location, double term);

/* The term of get_fnz_ac_deriv (and so of sim_ztf_get_ac_orvo_numden) for
 * which the host stores j omega, the AC analysis' angular frequency times
 * the imaginary unit: (0, omega). */
enum { AMS_AC_TERM_J_OMEGA = 1 };

#ifdef __cplusplus
}
#endif

#endif
