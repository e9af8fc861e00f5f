/*
 * Repeats a system call until the whole size is through, since one call may move fewer bytes than
 * asked. The public functions differ only in the step they give transfer_all, which advances the
 * pointer and counts down the rest.
 */
#include "common/fd_io.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace ams {

namespace {

// Repeats `step` (a read or a write of what is left) until all is through.
template <class Step>
bool transfer_all(char *data, size_t size, Step step)
{
    while (size > 0) {
        const ssize_t n = step(data, size);
        // A signal came before any byte moved, so the same step is tried again.
        if (n < 0 && errno == EINTR)
            continue;
        // Zero is the end of the input for a read; stopping on it also keeps the loop from
        // spinning.
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

} // namespace

bool read_all(int fd, void *data, size_t size)
{
    return transfer_all(static_cast<char *>(data), size, [fd](char *p, size_t n) { return ::read(fd, p, n); });
}

bool read_all_at(int fd, void *data, size_t size, uint64_t offset)
{
    // The offset is captured by reference to advance with the data: after 60 of 100 bytes from 0,
    // the next call asks for 40 at 60.
    return transfer_all(static_cast<char *>(data), size, [fd, &offset](char *p, size_t n) {
        const ssize_t got = ::pread(fd, p, n, static_cast<off_t>(offset));
        if (got > 0)
            offset += static_cast<uint64_t>(got);
        return got;
    });
}

bool write_all(int fd, const void *data, size_t size)
{
    return transfer_all(const_cast<char *>(static_cast<const char *>(data)), size,
                        [fd](char *p, size_t n) { return ::write(fd, p, n); });
}

bool send_all(int fd, const void *data, size_t size)
{
    return transfer_all(const_cast<char *>(static_cast<const char *>(data)), size,
                        [fd](char *p, size_t n) { return ::send(fd, p, n, MSG_NOSIGNAL); });
}

} // namespace ams
