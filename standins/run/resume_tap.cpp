#include "standins/run/resume_tap.h"

#include "standins/report/message.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

bool writeAll(int fd, const unsigned char* bytes, std::size_t length) {
    while (length > 0) {
        // A program that has ended leaves a socket that takes nothing: no SIGPIPE for that.
        ssize_t n = send(fd, bytes, length, MSG_NOSIGNAL);
        if (n < 0 && errno == ENOTSOCK) n = write(fd, bytes, length);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd p{fd, POLLOUT, 0};
            poll(&p, 1, 1000);
            continue;
        }
        if (n <= 0) return false;
        bytes += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

// One read from -> to; false when from has ended.
bool pass(ResumeTap& tap, int from, int to, bool scan) {
    unsigned char buffer[65536];
    ssize_t n = read(from, buffer, sizeof buffer);
    if (n < 0) return errno == EINTR || errno == EAGAIN;
    if (n == 0) return false;
    if (from == tap.lineFd) tap.fromLine += static_cast<std::uint64_t>(n);
    if (tap.area == nullptr) {
    } else if (scan) {
        std::vector<ZfileHeader> headers;
        scanZfileHeaders(tap.scan, buffer, static_cast<std::size_t>(n), headers);
        for (const ZfileHeader& header : headers)
            noteFileHeader(*tap.area, header.name, header.size, header.date);
        if (!headers.empty()) tap.fileAnnounced = true;
    } else if (tap.fileAnnounced) {
        // The receiver answers a file's header once it has made the file.
        holdReceivedFiles(*tap.area);
        tap.fileAnnounced = false;
    }
    writeAll(to, buffer, static_cast<std::size_t>(n));
    return true;
}

} // namespace

bool openResumeTap(ResumeTap& tap, ReceiveArea* area, int lineFd) {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
        say(std::string("cannot make a socket for the resume: ") + std::strerror(errno));
        return false;
    }
    tap.area = area;
    tap.lineFd = lineFd;
    tap.programFd = fds[0];
    tap.childFd = fds[1];
    return true;
}

int resumeTapFds(const ResumeTap& tap, pollfd* fds) {
    int count = 0;
    if (tap.lineOpen) fds[count++] = pollfd{tap.lineFd, POLLIN, 0};
    if (tap.programOpen) fds[count++] = pollfd{tap.programFd, POLLIN, 0};
    return count;
}

void pumpResumeTap(ResumeTap& tap, const pollfd* fds, int count) {
    for (int i = 0; i < count; ++i) {
        if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
        if (fds[i].fd == tap.lineFd) {
            tap.lineOpen = pass(tap, tap.lineFd, tap.programFd, true);
            if (!tap.lineOpen) shutdown(tap.programFd, SHUT_WR);
        } else
            tap.programOpen = pass(tap, tap.programFd, tap.lineFd, false);
    }
}

void closeResumeTap(ResumeTap& tap) {
    if (tap.childFd >= 0) close(tap.childFd);
    tap.childFd = -1;
    if (tap.programFd < 0) return;
    int flags = fcntl(tap.programFd, F_GETFL);
    if (flags >= 0) fcntl(tap.programFd, F_SETFL, flags | O_NONBLOCK);
    while (tap.programOpen) {
        pollfd p{tap.programFd, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0) break;
        tap.programOpen = pass(tap, tap.programFd, tap.lineFd, false);
    }
    close(tap.programFd);
    tap.programFd = -1;
}
