// Loops over many independent elements split into contiguous chunks that a
// few persistent threads and the caller work through together. Each chunk
// is one range of the loop, given with its number, so a caller that
// combines per-chunk results in chunk order gets the same result however
// many threads there are. Short loops run on the caller's thread alone.
#ifndef AMS_SIM_PARALLEL_FOR_H
#define AMS_SIM_PARALLEL_FOR_H

#include <cstddef>
#include <functional>

namespace ams {

// Chunks parallel_for cuts [0, count) into: at least one, at most a few,
// none shorter than `grain` unless it is the only one.
size_t parallel_chunks(size_t count, size_t grain);

// Calls body(chunk, begin, end) for each of parallel_chunks(count, grain)
// chunks and returns when all are done; while another thread's loop has
// the helpers, on the caller's thread alone. body must not call
// parallel_for.
void parallel_for(size_t count, size_t grain, const std::function<void(size_t, size_t, size_t)> &body);

} // namespace ams

#endif
