#include "standins/line/refusal.h"

#include "standins/args/port_number.h"
#include "standins/line/cancel_bytes.h"
#include "standins/line/line.h"

#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

void cancelOnLine(int port, ToolKind kind, const std::string& reason) {
    SerialLine line;
    line.port = port;
    line.device = portDevicePath(port, std::getenv(portVariable(port).c_str()));
    line.fd = open(line.device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (line.fd < 0) return;
    if (!isatty(line.fd) || flock(line.fd, LOCK_EX | LOCK_NB) != 0) {
        close(line.fd);
        return;
    }
    line.modeSaved = tcgetattr(line.fd, &line.savedMode) == 0;
    if (line.modeSaved) {
        termios raw = line.savedMode;
        cfmakeraw(&raw);
        raw.c_cflag |= CLOCAL;
        tcsetattr(line.fd, TCSANOW, &raw);
    }
    writeToLine(line, usesKermit(kind) ? kermitErrorPacket(reason) : zmodemCancel());
    closeLine(line);
}
