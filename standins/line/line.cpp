#include "standins/line/line.h"

#include "posix/clock.h"
#include "standins/line/line_settings.h"
#include "standins/line/port_device.h"
#include "standins/report/message.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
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

// Waits until the line has sent what it holds, or gives up after seconds.
void drain(int fd, double seconds) {
#ifdef TIOCOUTQ
    double until = now() + seconds;
    int pending = 0;
    while (ioctl(fd, TIOCOUTQ, &pending) == 0 && pending > 0 && now() < until) {
        timespec pause{0, 1000 * 1000}; // a pty's reader empties it within a millisecond
        nanosleep(&pause, nullptr);
    }
#else
    (void)fd;
    (void)seconds;
#endif
}

} // namespace

bool openLine(int port, SerialLine& line, bool quietly) {
    line.port = port;
    line.device = portDevice(port);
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
    if (flock(line.fd, LOCK_EX | LOCK_NB) != 0) {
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
    int flags = fcntl(line.fd, F_GETFL);
    if (flags >= 0) fcntl(line.fd, F_SETFL, flags & ~O_NONBLOCK);
    return true;
}

void writeToLine(const SerialLine& line, const std::string& bytes) {
    int flags = fcntl(line.fd, F_GETFL);
    if (flags >= 0) fcntl(line.fd, F_SETFL, flags | O_NONBLOCK);
    std::size_t done = 0;
    double until = now() + 3;
    while (done < bytes.size() && now() < until) {
        ssize_t n = write(line.fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            break;
        } else {
            pollfd p{line.fd, POLLOUT, 0};
            poll(&p, 1, 100);
        }
    }
    if (flags >= 0) fcntl(line.fd, F_SETFL, flags);
    drain(line.fd, 2);
}

void closeLine(SerialLine& line) {
    if (line.fd < 0) return;
    if (line.modeSaved) {
        drain(line.fd, 2);
        tcsetattr(line.fd, TCSANOW, &line.savedMode);
    }
    close(line.fd);
    line.fd = -1;
    line.modeSaved = false;
}
