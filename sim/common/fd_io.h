// Whole transfers over a pipe or a socket: a message between processes
// either arrives complete or its end of the channel is known to be gone.
#ifndef AMS_SIM_COMMON_FD_IO_H
#define AMS_SIM_COMMON_FD_IO_H

#include <cstddef>
#include <cstdint>

namespace ams {

// False at the end of the input or on an error other than an interruption.
bool read_all(int fd, void *data, size_t size);
// From `offset` on, without moving the file's position.
bool read_all_at(int fd, void *data, size_t size, uint64_t offset);
bool write_all(int fd, const void *data, size_t size);
// For a socket whose peer may be gone: its end is an error, not SIGPIPE.
bool send_all(int fd, const void *data, size_t size);

} // namespace ams

#endif
