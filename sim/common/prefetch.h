// A hint to bring memory into the cache ahead of a loop iteration that will
// read it: in a large deck's tables each lookup would otherwise wait for a
// miss of its own, one after another.
#ifndef AMS_SIM_COMMON_PREFETCH_H
#define AMS_SIM_COMMON_PREFETCH_H

namespace ams {

// GCC 12 drops a __builtin_prefetch under a branch as dead code; the
// instruction written out it keeps. A prefetch never faults, whatever the
// address.
inline void prefetch_line(const void *p)
{
#if defined(__x86_64__) || defined(__i386__)
    asm volatile("prefetcht0 (%0)" : : "r"(p)); // the address alone: nothing is read
#else
    __builtin_prefetch(p);
#endif
}

} // namespace ams

#endif
