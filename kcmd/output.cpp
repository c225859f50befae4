#include "kcmd/output.h"

#include <cerrno>
#include <string>
#include <unistd.h>

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

void complain(std::string_view line) {
    std::string text(line);
    text += '\n';
    writeAll(STDERR_FILENO, text);
}
