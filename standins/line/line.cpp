#include "standins/line/line.h"

#include "posix/clock.h"
#include "standins/line/line_settings.h"
#include "standins/line/network_line.h"
#include "standins/line/network_port.h"
#include "standins/line/port_device.h"
#include "standins/line/telnet.h"
#include "standins/report/message.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

namespace {

std::string portName(const SerialLine& line) {
    return "port " + std::to_string(line.port) + " (" + line.device + ")";
}

bool speedConstant(int speed, speed_t& constant) {
    struct Entry {
        int speed;
        speed_t constant;
    } const table[] = {{300, B300},     {600, B600},      {1200, B1200},   {2400, B2400},
                       {4800, B4800},   {9600, B9600},    {19200, B19200}, {38400, B38400},
                       {57600, B57600}, {115200, B115200}};
    for (const Entry& e : table)
        if (e.speed == speed) {
            constant = e.constant;
            return true;
        }
    return false;
}

void sayUnless(bool quietly, const std::string& text) {
    if (!quietly) say(text);
}

// What the device itself still holds to send, -1 when it cannot tell.
int deviceQueue(int fd) {
#ifdef TIOCOUTQ
    int pending = 0;
    if (ioctl(fd, TIOCOUTQ, &pending) == 0) return pending;
#else
    (void)fd;
#endif
    return -1;
}

// The path of the terminal device numbered device: one of the standard descriptors, a pty
// slave by its number, or empty.
std::string terminalPath(dev_t device) {
    for (int own : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        struct stat st {};
        const char* name = isatty(own) != 0 ? ttyname(own) : nullptr;
        if (name != nullptr && stat(name, &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == device)
            return name;
    }
    unsigned int high = major(device);
    if (high >= 136 && high <= 143) { // Linux's pty slaves
        std::string name = "/dev/pts/" + std::to_string((high - 136) * 256 + minor(device));
        struct stat st {};
        if (stat(name.c_str(), &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == device)
            return name;
    }
    return "";
}

// The descriptor whose file to lock: fd, or for /dev/tty the terminal's own device, opened.
int lockTarget(SerialLine& line) {
#ifdef TIOCGDEV
    struct stat st {};
    unsigned int real = 0;
    if (fstat(line.fd, &st) != 0 || !S_ISCHR(st.st_mode) || st.st_rdev != makedev(5, 0) ||
        ioctl(line.fd, TIOCGDEV, &real) != 0)
        return line.fd;
    std::string path = terminalPath(static_cast<dev_t>(real));
    if (path.empty()) return line.fd;
    int own = open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (own < 0) return line.fd;
    line.lockFd = own;
    return own;
#else
    return line.fd;
#endif
}

bool lockLine(SerialLine& line) {
    return flock(lockTarget(line), LOCK_EX | LOCK_NB) == 0;
}

} // namespace

bool openLine(int port, SerialLine& line, bool quietly, int waitSeconds) {
    line.port = port;
    line.device = portDevice(port);
    if (isNetworkName(line.device)) {
        NetworkPort where;
        std::string problem;
        if (quietly) return false; // no call is made or waited for only to refuse it
        if (!parseNetworkPort(line.device, where, problem)) {
            say(portName(line) + " is not a connection kestra can make: " + problem);
            return false;
        }
        return openNetworkLine(line, where, waitSeconds);
    }
    // C-Kermit opens the device itself, from the receive area.
    char here[4096];
    if (!line.device.empty() && line.device[0] != '/' && getcwd(here, sizeof here) != nullptr)
        line.device = std::string(here) + "/" + line.device;
    line.fd = open(line.device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (line.fd < 0) {
        int error = errno;
        if (error == ENOENT)
            sayUnless(quietly, "port " + std::to_string(port) + " is " + line.device +
                                   ", which does not exist (set " + portVariable(port) +
                                   " to the serial device)");
        else if (error == EBUSY)
            sayUnless(quietly, portName(line) + " is in use by another program");
        else
            sayUnless(quietly, portName(line) + " cannot be opened: " + std::strerror(error));
        return false;
    }
    if (!isatty(line.fd)) {
        sayUnless(quietly, portName(line) + " is not a serial line");
        closeLine(line);
        return false;
    }
    if (!lockLine(line)) {
        int error = errno;
        if (error == EWOULDBLOCK)
            sayUnless(quietly, portName(line) + " is in use by another program");
        else
            sayUnless(quietly, portName(line) + " cannot be locked: " + std::strerror(error));
        closeLine(line);
        return false;
    }
    if (tcgetattr(line.fd, &line.savedMode) != 0) {
        sayUnless(quietly, portName(line) + " is not usable: " + std::strerror(errno));
        closeLine(line);
        return false;
    }
    line.modeSaved = true;
    return true;
}

bool setRawMode(SerialLine& line, int speed) {
    if (line.network) return true;
    termios mode = line.savedMode;
    if (!applyLineSettings(line.fd, line.port)) return false;
    if (tcgetattr(line.fd, &mode) != 0) mode = line.savedMode;
    // stty raw -echo cs8 -parenb clocal: the speed, hardware flow control and stop bits stay
    // as the user set them. Software flow control goes: it would take XON and XOFF out of the
    // data of the protocols that do not escape them. clocal lets a line without a carrier
    // signal (three wires, a null-modem cable) carry the transfer.
    mode.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | IGNPAR | PARMRK | INPCK | ISTRIP |
                                           INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY);
    mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    mode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    mode.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    mode.c_cflag |= CS8 | CREAD | CLOCAL;
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    if (speed != 0) {
        speed_t constant = B0;
        if (!speedConstant(speed, constant)) {
            say(std::to_string(speed) + " is not a line speed this system knows");
            return false;
        }
        cfsetispeed(&mode, constant);
        cfsetospeed(&mode, constant);
    }
    if (tcsetattr(line.fd, TCSANOW, &mode) != 0) {
        say(portName(line) + " refuses raw mode: " + std::strerror(errno));
        return false;
    }
    return true;
}

LineRead readFromLine(SerialLine& line, std::string& data) {
    unsigned char buffer[16384];
    ssize_t n = read(line.fd, buffer, sizeof buffer);
    if (n > 0 && line.telnet != nullptr) {
        if (telnetReceived(line.telnet, buffer, static_cast<std::size_t>(n), data, line.outgoing))
            return LineRead::Data;
        say(portName(line) + ": the far end started telnet compression, which was not agreed: "
                             "the connection is no longer read");
        return LineRead::Ended;
    }
    if (n > 0) {
        data.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n));
        return LineRead::Data;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return LineRead::Nothing;
    return LineRead::Ended;
}

void queueForLine(SerialLine& line, const unsigned char* bytes, std::size_t length) {
    if (line.telnet != nullptr)
        telnetSend(line.telnet, bytes, length, line.outgoing);
    else
        line.outgoing.append(reinterpret_cast<const char*>(bytes), length);
}

bool sendQueued(SerialLine& line) {
    while (!line.outgoing.empty()) {
        // A connection whose far end has gone says so by EPIPE, not by SIGPIPE.
        ssize_t n = line.network
                        ? send(line.fd, line.outgoing.data(), line.outgoing.size(), MSG_NOSIGNAL)
                        : write(line.fd, line.outgoing.data(), line.outgoing.size());
        if (n > 0) {
            line.outgoing.erase(0, static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            return true;
        } else {
            line.outgoing.clear();
            return false;
        }
    }
    return true;
}

void drainLine(SerialLine& line, double seconds) {
    // A connection's kernel sends what it was given, close or not: only the queue is waited
    // for (closeNetworkLine waits for the far end to have it all).
    auto heldBack = [&line] { return line.network ? 0 : deviceQueue(line.fd); };
    double idleSince = now();
    std::size_t lastQueued = line.outgoing.size();
    int lastHeld = heldBack();
    for (;;) {
        if (!sendQueued(line)) return;
        int held = heldBack();
        if (line.outgoing.empty() && held <= 0) return;
        if (line.outgoing.size() != lastQueued || held != lastHeld) idleSince = now();
        lastQueued = line.outgoing.size();
        lastHeld = held;
        if (now() - idleSince >= seconds) return;
        if (!line.outgoing.empty()) {
            pollfd p{line.fd, POLLOUT, 0};
            poll(&p, 1, 10);
        } else {
            timespec pause{0, 1000 * 1000}; // a pty's reader empties it within a millisecond
            nanosleep(&pause, nullptr);
        }
    }
}

void writeToLine(SerialLine& line, const std::string& bytes) {
    queueForLine(line, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    drainLine(line, 3);
}

void closeLine(SerialLine& line) {
    if (line.fd < 0) return;
    if (line.network) closeNetworkLine(line);
    if (line.modeSaved) {
        drainLine(line, 2);
        tcsetattr(line.fd, TCSANOW, &line.savedMode);
    }
    close(line.fd);
    line.fd = -1;
    if (line.lockFd >= 0) close(line.lockFd);
    line.lockFd = -1;
    line.modeSaved = false;
}
