/*
 * Moves bytes between descriptors by plain system calls; copyDescriptor reads up to 64 KB at a
 * time and leaves partial writes to writeAll.
 */
#include "posix/io.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Sleeps until the descriptor takes more, instead of spinning on EAGAIN.
            pollfd out{fd, POLLOUT, 0};
            poll(&out, 1, -1);
        } else {
            return false;
        }
    }
    return true;
}

CopyResult copyDescriptor(int in, int out, const volatile std::sig_atomic_t* stop) {
    char buffer[64 * 1024];
    // The flag is looked at between pieces, so a piece already read is written out whole before
    // the copy stops.
    while (stop == nullptr || *stop == 0) {
        ssize_t n = read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return CopyResult::ReadFailed;
        if (n == 0) return CopyResult::Done;
        if (!writeAll(out, std::string_view(buffer, static_cast<std::size_t>(n))))
            return CopyResult::WriteFailed;
    }
    return CopyResult::Stopped;
}
