/* The complex value of small-signal AC mode, as the records, the host
 * services and the AC runtime pass it: two binary64 parts. */
#ifndef AC_COMPLEX_H
#define AC_COMPLEX_H

typedef struct ac_complex {
    double re;
    double im;
} ac_complex;

#endif
