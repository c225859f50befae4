#include "standins/run/relay.h"

#include "posix/clock.h"
#include "standins/report/message.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

// What the program's socket holds, and what is held for the line before more is read from
// the program: about what a UART driver buffers, so that a ZMODEM sender's answer to the
// receiver's ZRPOS comes soon. A read takes what is there up to the most the queue for the
// line may then hold: two pieces, the queue was below one.
constexpr std::size_t kPiece = 8192;
constexpr std::size_t kQueueMost = 2 * kPiece;
constexpr int kSocketBuffer = 16384;

void setNonBlocking(int fd) {
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

// C-Kermit takes a UUCP lock file for the line it opens, named after the device's last
// component. The pty is the stand-in's own, so a lock file of its name is one that a
// C-Kermit ended by SIGKILL on an earlier pty of that number left behind; the process it
// names may be alive again under another program (process numbers are reused), and
// C-Kermit would then refuse the line as in use.
void removeStaleLock(const std::string& device) {
    std::size_t slash = device.rfind('/');
    std::string lock =
        "/var/lock/LCK.." + device.substr(slash == std::string::npos ? 0 : slash + 1);
    struct stat found {};
    if (lstat(lock.c_str(), &found) == 0 && S_ISREG(found.st_mode)) unlink(lock.c_str());
}

bool makePty(Relay& relay) {
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        if (master >= 0) close(master);
        return false;
    }
    const char* name = ptsname(master);
    int slave = name != nullptr ? open(name, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
    if (slave < 0) {
        close(master);
        return false;
    }
    termios mode{};
    if (tcgetattr(slave, &mode) == 0) {
        cfmakeraw(&mode);
        mode.c_cflag |= CLOCAL;
        tcsetattr(slave, TCSANOW, &mode);
    }
    relay.childDevice = name;
    removeStaleLock(relay.childDevice);
    relay.programFd = master;
    relay.childFd = slave;
    relay.pty = true;
    return true;
}

bool makeSocket(Relay& relay) {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return false;
    for (int fd : fds)
        setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &kSocketBuffer, sizeof kSocketBuffer);
    relay.programFd = fds[0];
    relay.childFd = fds[1];
    return true;
}

// The program's end is gone: a pty's master is closed, so that a program still on the
// slave hears the hang-up it would have heard from the line.
void lineEnded(Relay& relay) {
    relay.lineOpen = false;
    relay.toProgram.clear();
    if (!relay.pty) {
        shutdown(relay.programFd, SHUT_WR);
    } else if (relay.programFd >= 0) {
        close(relay.programFd);
        relay.programFd = -1;
        relay.programOpen = false;
    }
}

void passToProgram(Relay& relay) {
    while (!relay.toProgram.empty()) {
        ssize_t n = relay.pty
                        ? write(relay.programFd, relay.toProgram.data(), relay.toProgram.size())
                        : send(relay.programFd, relay.toProgram.data(), relay.toProgram.size(),
                               MSG_NOSIGNAL);
        if (n > 0) {
            relay.toProgram.erase(0, static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            return;
        } else { // the program no longer reads
            relay.toProgram.clear();
            return;
        }
    }
}

void readLine(Relay& relay) {
    std::size_t before = relay.toProgram.size();
    LineRead got = readFromLine(*relay.line, relay.toProgram);
    std::size_t added = relay.toProgram.size() - before;
    if (added > 0) {
        relay.fromLine += added;
        if (relay.seen != nullptr)
            relay.seen(relay.seenContext, true,
                       reinterpret_cast<const unsigned char*>(relay.toProgram.data() + before),
                       added);
        passToProgram(relay);
    }
    if (got == LineRead::Ended) lineEnded(relay);
}

// One read from the program; false when there was nothing to read.
bool readProgram(Relay& relay) {
    unsigned char buffer[kQueueMost];
    std::size_t queued = relay.line->outgoing.size();
    std::size_t room = queued < kPiece ? kQueueMost - queued : kPiece;
    ssize_t n = read(relay.programFd, buffer, room);
    if (n > 0) {
        relay.toLine += static_cast<std::uint64_t>(n);
        if (relay.seen != nullptr)
            relay.seen(relay.seenContext, false, buffer, static_cast<std::size_t>(n));
        queueForLine(*relay.line, buffer, static_cast<std::size_t>(n));
        if (!sendQueued(*relay.line)) lineEnded(relay);
        return true;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return false;
    // The end of the socket, or EIO from a pty's master once the slave closed.
    relay.programOpen = false;
    return false;
}

// On a pty the slave's last writes reach the master a moment after they were made.
bool slaveHolds(const Relay& relay) {
    if (!relay.pty) return false;
    int held = 0;
    return ioctl(relay.childFd, TIOCOUTQ, &held) == 0 && held > 0;
}

} // namespace

bool openRelay(Relay& relay, SerialLine& line, bool byName) {
    relay.line = &line;
    if (!(byName ? makePty(relay) : makeSocket(relay))) {
        say(std::string("cannot make the program's end of the line: ") + std::strerror(errno));
        return false;
    }
    setNonBlocking(relay.programFd);
    setNonBlocking(line.fd);
    return true;
}

int relayFds(const Relay& relay, pollfd* fds) {
    int count = 0;
    if (relay.lineOpen) {
        short events = relay.toProgram.empty() ? POLLIN : 0;
        if (!relay.line->outgoing.empty()) events |= POLLOUT;
        if (events != 0) fds[count++] = pollfd{relay.line->fd, events, 0};
    }
    if (relay.programOpen && relay.programFd >= 0) {
        short events = relay.line->outgoing.size() < kPiece ? POLLIN : 0;
        if (!relay.toProgram.empty()) events |= POLLOUT;
        if (events != 0) fds[count++] = pollfd{relay.programFd, events, 0};
    }
    return count;
}

void pumpRelay(Relay& relay, const pollfd* fds, int count) {
    for (int i = 0; i < count; ++i) {
        short got = fds[i].revents;
        if (got == 0) continue;
        if (fds[i].fd == relay.line->fd && relay.lineOpen) {
            if ((got & POLLOUT) != 0 && !sendQueued(*relay.line)) lineEnded(relay);
            if (relay.lineOpen && (got & (POLLIN | POLLHUP | POLLERR)) != 0 &&
                relay.toProgram.empty())
                readLine(relay);
        } else if (fds[i].fd == relay.programFd && relay.programOpen) {
            if ((got & POLLOUT) != 0) passToProgram(relay);
            if ((got & (POLLIN | POLLHUP | POLLERR)) != 0 && relay.line->outgoing.size() < kPiece)
                readProgram(relay);
        }
    }
}

void finishRelay(Relay& relay) {
    double idleSince = now();
    while (relay.lineOpen && relay.programOpen && relay.programFd >= 0 && now() - idleSince < 5) {
        if (!relay.line->outgoing.empty()) {
            pollfd p{relay.line->fd, POLLOUT, 0};
            poll(&p, 1, 100);
            std::size_t before = relay.line->outgoing.size();
            if (!sendQueued(*relay.line)) lineEnded(relay);
            if (relay.line->outgoing.size() != before) idleSince = now();
            continue;
        }
        if (readProgram(relay)) {
            idleSince = now();
            continue;
        }
        if (!relay.programOpen) break;
        // Nothing to read now: a socket whose other end is still held (by a process the
        // program left behind) or a pty whose slave's last bytes are on their way.
        pollfd p{relay.programFd, POLLIN, 0};
        if (poll(&p, 1, slaveHolds(relay) ? 10 : 20) <= 0 && !slaveHolds(relay)) break;
    }
    if (relay.lineOpen) drainLine(*relay.line, 5);
}

void closeRelay(Relay& relay) {
    // The program has ended: a lock it left on the pty (ended by a signal) goes with it.
    if (relay.pty && relay.childFd >= 0) removeStaleLock(relay.childDevice);
    if (relay.programFd >= 0) close(relay.programFd);
    if (relay.childFd >= 0) close(relay.childFd);
    relay.programFd = -1;
    relay.childFd = -1;
    relay.programOpen = false;
}
