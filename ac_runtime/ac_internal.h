/* Helpers shared by the runtime's sources; not part of its public
 * declarations. */
#ifndef AC_INTERNAL_H
#define AC_INTERNAL_H

#include "ac_functions.h"

static inline ac_complex ac_make(double re, double im)
{
    ac_complex z;
    z.re = re;
    z.im = im;
    return z;
}

/* Ordered equality: -0.0 counts as zero, a NaN part does not. */
static inline bool ac_is_zero(ac_complex z) { return z.re == 0.0 && z.im == 0.0; }

#endif
