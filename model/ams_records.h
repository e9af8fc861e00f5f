/* Host-owned instance records and the model descriptor: the binary
 * interface between a host and a model plug-in. The host builds and owns
 * every record; a model reads and writes only the named fields, every other
 * byte is the host's. Offsets are fixed for ILP32; on LP64 each 4-byte word
 * becomes 8 bytes, so every offset doubles. */
#ifndef AMS_RECORDS_H
#define AMS_RECORDS_H

#include <stddef.h>
#include <stdint.h>

#include "ac_complex.h"

#define AMS_WORD_SCALE (sizeof(void *) / 4)
/* Host bytes between the end of one field and the next field's offset. */
#define AMS_GAP(from_off, field_size, to_off) ((to_off)*AMS_WORD_SCALE - (from_off)*AMS_WORD_SCALE - (field_size))

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ams_node {
    unsigned char host_0[28 * AMS_WORD_SCALE];
    double *value;
    ac_complex *ac_value;
} ams_node;

typedef struct ams_terminal {
    unsigned char host_0[16 * AMS_WORD_SCALE];
    ams_node *node;
    unsigned char host_1[AMS_GAP(16, sizeof(void *), 32)];
    double flow;
    unsigned char host_2[AMS_GAP(32, sizeof(double), 40)];
    ac_complex ac_flow;
} ams_terminal;

typedef struct ams_quantity {
    unsigned char host_0[28 * AMS_WORD_SCALE];
    double *value;
    ac_complex *ac_value;
    unsigned char host_1[AMS_GAP(32, sizeof(void *), 80)];
    int32_t elab_mark;
    unsigned char host_2[AMS_GAP(80, sizeof(int32_t), 100)];
    ams_terminal *plus;
    ams_terminal *minus;
} ams_quantity;

typedef struct ams_generic {
    unsigned char host_0[16 * AMS_WORD_SCALE];
    double value;
} ams_generic;

typedef struct ams_instance {
    unsigned char host_0[32 * AMS_WORD_SCALE];
    ams_generic **generics;
    unsigned char host_1[AMS_GAP(32, sizeof(void *), 88)];
    ams_terminal **pins;
    unsigned char host_2[AMS_GAP(88, sizeof(void *), 136)];
    ams_quantity **quantities;
    unsigned char host_3[AMS_GAP(136, sizeof(void *), 192)];
    int32_t object_index;
    unsigned char host_4[AMS_GAP(192, sizeof(int32_t), 208)];
    int32_t elab_word;
} ams_instance;

typedef void (*ams_elab_fn)(ams_instance *inst);
typedef void (*ams_elab_phase_fn)(ams_instance *inst, int32_t phase);
typedef void (*ams_iter_fn)(ams_instance *inst, int32_t jacobian);

/* ams__elab_orvo: three per-instance elaboration functions, two null slots. */
typedef struct ams_elab_table {
    ams_elab_fn fn[5];
} ams_elab_table;

/* ams__each_iter_fct_t: real mode, AC mode, one null slot. */
typedef struct ams_iter_table {
    ams_iter_fn fn[3];
} ams_iter_table;

/* elab_funcs: the only symbol a plug-in exports. */
typedef struct ams_descriptor {
    ams_elab_phase_fn elab_desent;
    const void *slot1;
    const void *slot2;
    const void *slot3;
    const ams_elab_table *elab_orvo;
    const ams_iter_table *each_iter;
} ams_descriptor;

enum { AMS_ITER_REAL = 0, AMS_ITER_AC = 1 };
/* Jacobian locations: rows are pins; a column is an input quantity ('C')
 * or, for a model whose flows depend on its pin values, a pin ('P'). */
enum { AMS_ROW_PIN = 'P', AMS_COL_QUANTITY = 'C', AMS_COL_PIN = 'P' };

#ifdef __cplusplus
}
#endif

/* Named accessors; pins count from 1, arrays from 0. */
static inline double ams_generic_value(const ams_instance *inst, int i) { return inst->generics[i]->value; }
static inline ams_terminal *ams_pin(const ams_instance *inst, int pin) { return inst->pins[pin - 1]; }
static inline ams_quantity *ams_qty(const ams_instance *inst, int i) { return inst->quantities[i]; }
static inline double *ams_node_value(const ams_terminal *t) { return t->node->value; }
static inline ac_complex *ams_node_ac_value(const ams_terminal *t) { return t->node->ac_value; }

#if defined(__cplusplus) && __cplusplus >= 201103L
#define AMS_CHECK(rec, field, off32)                                                                                   \
    static_assert(offsetof(rec, field) == (off32)*AMS_WORD_SCALE, #rec "." #field " offset")
#else
#define AMS_CHECK(rec, field, off32)                                                                                   \
    _Static_assert(offsetof(rec, field) == (off32)*AMS_WORD_SCALE, #rec "." #field " offset")
#endif

#if !(defined(__SIZEOF_POINTER__) && (__SIZEOF_POINTER__ == 4 || __SIZEOF_POINTER__ == 8))
#error "records are laid out for 4- or 8-byte pointers only"
#endif

AMS_CHECK(ams_instance, generics, 32);
AMS_CHECK(ams_instance, pins, 88);
AMS_CHECK(ams_instance, quantities, 136);
AMS_CHECK(ams_instance, object_index, 192);
AMS_CHECK(ams_instance, elab_word, 208);
AMS_CHECK(ams_terminal, node, 16);
AMS_CHECK(ams_terminal, flow, 32);
AMS_CHECK(ams_terminal, ac_flow, 40);
AMS_CHECK(ams_node, value, 28);
AMS_CHECK(ams_node, ac_value, 32);
AMS_CHECK(ams_quantity, value, 28);
AMS_CHECK(ams_quantity, ac_value, 32);
AMS_CHECK(ams_quantity, elab_mark, 80);
AMS_CHECK(ams_quantity, plus, 100);
AMS_CHECK(ams_quantity, minus, 104);
AMS_CHECK(ams_generic, value, 16);
AMS_CHECK(ams_descriptor, elab_desent, 0);
AMS_CHECK(ams_descriptor, elab_orvo, 16);
AMS_CHECK(ams_descriptor, each_iter, 20);

#if defined(__cplusplus) && __cplusplus >= 201103L
static_assert(sizeof(ac_complex) == 16, "ac_complex is two binary64 parts");
static_assert(offsetof(ac_complex, im) == 8, "ac_complex imaginary part follows the real part");
static_assert(offsetof(ams_terminal, ac_flow) + offsetof(ac_complex, im) == 40 * AMS_WORD_SCALE + 8,
              "ac_flow stays 16 contiguous bytes");
static_assert(sizeof(ams_descriptor) == 24 * AMS_WORD_SCALE, "descriptor has six slots");
static_assert(sizeof(ams_elab_table) == 20 * AMS_WORD_SCALE, "elaboration table has five slots");
static_assert(sizeof(ams_iter_table) == 12 * AMS_WORD_SCALE, "iteration table has three slots");
#endif

#endif
