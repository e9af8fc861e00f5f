/* Heap allocations made by the whole process so far, for benchmarks that
 * must show an operation allocates nothing. */
#ifndef BENCH_ALLOCATION_COUNTER_H
#define BENCH_ALLOCATION_COUNTER_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

uint64_t bench_allocations_so_far(void);

#ifdef __cplusplus
}
#endif

#endif
