/* Services that a model plug-in imports from the host simulator's
 * executable. They stay undefined in the plug-in and bind at load time, so
 * they keep default visibility even when the plug-in hides everything else.
 * Services that concern one instance but take none act on the host's
 * current object. Pins count from 1. docs/model-interface.md says what the
 * host does with each call. */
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

/* Index of the instance being elaborated; keep it for vhdl_update_fas_envir. */
AMS_HOST_API int32_t index_objet_courant(void);
/* Makes the instance with that index current (the callback's first call). */
AMS_HOST_API void vhdl_update_fas_envir(int32_t object_index);
/* Nonzero while the host evaluates or ends a computation in AC mode. */
AMS_HOST_API int32_t IS_AC_MODE(void);
/* Number of Jacobian locations the current instance will reserve (numbers 1..count). */
AMS_HOST_API void Set_Deriv(int32_t count);
/* Elaboration only: location number -> row 'P' pin, column 'P' pin or 'C' input (all from 1). */
AMS_HOST_API void fdr_reserve_mat_loc(int32_t location, int32_t row_letter, int32_t row, int32_t col_letter,
                                      int32_t col);
/* Announces a quantity of the current instance that the model computes itself. */
AMS_HOST_API void sim_update_qexplt(struct ams_quantity *q);
/* count x size zero-filled bytes, freed by the host with the circuit; null on a bad request. */
AMS_HOST_API void *vams_calloc(int32_t count, int32_t size);
/* Elaboration only: the host calls callback(inst) each time a computation ends; kind is not used. */
AMS_HOST_API void add_endComputed(struct ams_instance *inst, ams_end_computed_fn callback, int32_t kind);
/* Real-mode value of the node of the current instance's pin. */
AMS_HOST_API double VPin(int32_t pin);
/* Stores the AC value of the pin's node through value. */
AMS_HOST_API void VPin_Complex(ac_complex *value, int32_t pin);
/* The flow entering the pin from its node; every pin, every real-mode evaluation. */
AMS_HOST_API void Set_Ipin_Real(int32_t pin, double flow);
/* The AC flow entering the pin; every pin, every AC evaluation. */
AMS_HOST_API void Set_Ipin_Complex(int32_t pin, ac_complex flow);
/* Adds d flow(row pin)/d column to a reserved location, real mode. */
AMS_HOST_API void fas_add_mat_term_index(int32_t location, double term);
/* The same in AC mode. */
AMS_HOST_API void fas_add_mat_term_index_cmplx(int32_t location, ac_complex term);
/* A runtime error (word 0): a warning, or the end of the run with modelerrors=fatal. */
AMS_HOST_API void ac_gcc_error_message(int32_t word, const char *message);
/* The correctly rounded real cube root.
 * Same name as the math library's cube root on purpose: the host's export
 * must win at load time, and it is noexcept to match <math.h>. */
AMS_HOST_API double cbrt(double x) AMS_HOST_NOEXCEPT;
/* AC value of a transfer-function term: j omega for AMS_AC_TERM_J_OMEGA, else nothing stored. */
AMS_HOST_API int32_t get_fnz_ac_deriv(int32_t term, double *re, double *im);

/* Charges, for models whose flows have a part that is the time derivative
 * of a charge (a 'dot): in real mode the model hands the host each pin's
 * charge and the charge's derivatives at its reserved Jacobian locations
 * (locations may carry flow terms, charge terms or both). The host
 * integrates the charges with the run's method in a transient, adds their
 * derivatives to the pins' flows and estimates their truncation error; DC
 * leaves them out. An interface file lists "charges" under "services" when
 * its model calls these. */
/* The pin's charge in a real-mode evaluation. */
AMS_HOST_API void Set_Qpin_Real(int32_t pin, double charge);
/* Adds d charge(row pin)/d column to a reserved location. */
AMS_HOST_API void fas_add_charge_term_index(int32_t location, double term);

/* The term of get_fnz_ac_deriv (and so of sim_ztf_get_ac_orvo_numden) for
 * which the host stores j omega, the AC analysis' angular frequency times
 * the imaginary unit: (0, omega). */
enum { AMS_AC_TERM_J_OMEGA = 1 };

#ifdef __cplusplus
}
#endif

#endif
