#include "standins/line/port_device.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

std::string portVariable(int port) {
    return "KESTRA_COM" + std::to_string(port);
}

std::string portDevicePath(int port, const char* variableValue) {
    if (variableValue != nullptr && variableValue[0] != '\0') return variableValue;
    return "/dev/ttyS" + std::to_string(port - 1);
}

std::string portDevice(int port) {
    return portDevicePath(port, std::getenv(portVariable(port).c_str()));
}

bool isOwnTerminal(int fd, const std::string& device) {
    // /dev/tty has a device number of its own, which the comparison below would miss.
    if (device == "/dev/tty") return true;
    struct stat line {};
    if ((fd >= 0 ? fstat(fd, &line) : stat(device.c_str(), &line)) != 0 || !S_ISCHR(line.st_mode))
        return false;
    // One match is enough, as the others may be redirected.
    for (int own : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        struct stat st {};
        if (fstat(own, &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == line.st_rdev) return true;
    }
    return false;
}
