/* Counts every malloc, calloc and realloc in the process, the plug-in's and
 * operator new's included, by standing in for them in the executable and
 * forwarding to the C library's own allocator. */
#include "allocation_counter.h"

#include <stdatomic.h>
#include <stddef.h>

void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *block, size_t size);
void __libc_free(void *block);

static atomic_uint_fast64_t allocation_count;

uint64_t bench_allocations_so_far(void) { return atomic_load_explicit(&allocation_count, memory_order_relaxed); }

static void count_one(void) { atomic_fetch_add_explicit(&allocation_count, 1, memory_order_relaxed); }

void *malloc(size_t size)
{
    count_one();
    return __libc_malloc(size);
}

void *calloc(size_t count, size_t size)
{
    count_one();
    return __libc_calloc(count, size);
}

void *realloc(void *block, size_t size)
{
    count_one();
    return __libc_realloc(block, size);
}

void free(void *block) { __libc_free(block); }
