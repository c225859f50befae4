#include "standins/line/network_line.h"

#include "posix/clock.h"
#include "standins/line/telnet.h"
#include "standins/report/message.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#if defined(__linux__)
#include <linux/sockios.h>
#endif
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

std::string portName(const SerialLine& line) {
    return "port " + std::to_string(line.port) + " (" + line.device + ")";
}

bool lookUp(const SerialLine& line, const NetworkPort& where, addrinfo*& found) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = where.listen ? AI_PASSIVE : 0;
    int error = getaddrinfo(where.host.c_str(), where.port.c_str(), &hints, &found);
    if (error == 0) return true;
    say(portName(line) + ": the host " + where.host + " is not known (" + gai_strerror(error) +
        ")");
    return false;
}

// Waits for fd to be ready for events, at most seconds (0: as long as it takes), a second at
// a time so that an end signal is seen.
bool waitFor(int fd, short events, int seconds) {
    double until = now() + seconds;
    for (;;) {
        pollfd p{fd, events, 0};
        int n = poll(&p, 1, 1000);
        if (n > 0) return true;
        if (n < 0 && errno != EINTR) return false;
        if (seconds > 0 && now() >= until) return false;
    }
}

// What the connection holds on its way out: about what a UART's driver buffers. A sender
// that outruns the line is held up here, as on a serial line; with the megabytes a TCP
// socket takes by itself, a ZMODEM sender would put a whole file in at once and give up
// waiting for the answer to its end-of-file, which comes only once the line has carried all.
constexpr int kSendBuffer = 16384;

void setUp(SerialLine& line, const NetworkPort& where) {
    int on = 1;
    setsockopt(line.fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    setsockopt(line.fd, SOL_SOCKET, SO_SNDBUF, &kSendBuffer, sizeof kSendBuffer);
    int flags = fcntl(line.fd, F_GETFL);
    if (flags >= 0) fcntl(line.fd, F_SETFL, flags | O_NONBLOCK);
    line.network = true;
    if (where.telnet) line.telnet = startTelnet(line.outgoing);
}

bool callOut(SerialLine& line, const NetworkPort& where, int waitSeconds) {
    addrinfo* found = nullptr;
    if (!lookUp(line, where, found)) return false;
    int error = 0;
    for (addrinfo* a = found; a != nullptr && line.fd < 0; a = a->ai_next) {
        int fd =
            socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0) {
            error = errno;
            continue;
        }
        if (connect(fd, a->ai_addr, a->ai_addrlen) != 0 && errno != EINPROGRESS) {
            error = errno;
            close(fd);
            continue;
        }
        socklen_t size = sizeof error;
        if (!waitFor(fd, POLLOUT, waitSeconds > 0 ? waitSeconds : 60)) {
            error = ETIMEDOUT;
        } else if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) {
            error = errno;
        }
        if (error != 0) {
            close(fd);
            continue;
        }
        line.fd = fd;
    }
    freeaddrinfo(found);
    if (line.fd < 0) {
        say(portName(line) + ": cannot connect to " + hostAndPort(where) + ": " +
            std::strerror(error));
        return false;
    }
    setUp(line, where);
    return true;
}

bool takeCall(SerialLine& line, const NetworkPort& where, int waitSeconds) {
    addrinfo* found = nullptr;
    if (!lookUp(line, where, found)) return false;
    int listener = socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC, found->ai_protocol);
    int on = 1;
    if (listener >= 0) setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (listener < 0 || bind(listener, found->ai_addr, found->ai_addrlen) != 0 ||
        listen(listener, 1) != 0) {
        int error = errno;
        say(portName(line) + ": cannot wait for a call on " + hostAndPort(where) + ": " +
            std::strerror(error));
        if (listener >= 0) close(listener);
        freeaddrinfo(found);
        return false;
    }
    freeaddrinfo(found);
    say("waiting for a call on " + hostAndPort(where));
    if (!waitFor(listener, POLLIN, waitSeconds)) {
        say("no call on " + hostAndPort(where) + " for " + std::to_string(waitSeconds) +
            " seconds: transfer cancelled");
        close(listener);
        return false;
    }
    line.fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    int error = errno;
    close(listener); // one call: nobody else gets through
    if (line.fd < 0) {
        say(portName(line) + ": cannot take the call: " + std::strerror(error));
        return false;
    }
    setUp(line, where);
    return true;
}

// The bytes sent that the far end has not acknowledged yet (the end of the stream counts as
// one), -1 when the system does not tell.
int unacknowledged(int fd) {
    int held = 0;
#if defined(__linux__)
    if (ioctl(fd, SIOCOUTQ, &held) == 0) return held; // TIOCOUTQ's number, for a socket
#elif defined(FIONWRITE)
    if (ioctl(fd, FIONWRITE, &held) == 0) return held;
#endif
    (void)fd;
    return -1;
}

} // namespace

bool openNetworkLine(SerialLine& line, const NetworkPort& where, int waitSeconds) {
    return where.listen ? takeCall(line, where, waitSeconds) : callOut(line, where, waitSeconds);
}

void closeNetworkLine(SerialLine& line) {
    drainLine(line, 2);
    shutdown(line.fd, SHUT_WR);
    // Closing while the far end still sends would reset the connection, and a reset can take
    // with it what the far end has not read yet. So the far end's bytes are read until it
    // closes too, or until it has acknowledged everything sent and the end of it: what it
    // sent before it heard of the end has come by then (a connection keeps its order). A far
    // end that keeps the connection open after the transfer costs a round trip, not a wait.
    double until = now() + 1;
    char ignored[4096];
    while (now() < until) {
        ssize_t n = read(line.fd, ignored, sizeof ignored);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) break;
        if (n > 0) continue;
        if (unacknowledged(line.fd) == 0) break;
        pollfd p{line.fd, POLLIN, 0};
        poll(&p, 1, 1);
    }
    endTelnet(line.telnet);
    line.telnet = nullptr;
}
