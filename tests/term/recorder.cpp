// The recording command interpreter, named by COMSPEC in the terminal tests.
//
// recorder /C TEXT
//   appends TEXT and a line feed to the file $KESTRA_RECORD (when set);
//   writes the marker ESC P "kestra-cmd;" TEXT ESC \ to standard output, which a
//   terminal ignores and the harness reads back in order with the bells;
//   for "cls" in any letter case, clears the screen (ESC[H ESC[2J);
//   then runs $KESTRA_RECORD_EXEC with the same arguments when that is set (the
//   real interpreter then does the clearing), else exits with
//   $KESTRA_RECORD_STATUS (0 when unset).
// Called with any other argument shape, it records "!argc=N" followed by every
// argument after its own name in square brackets, so a test sees the wrong call.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {
void writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n > 0)
            bytes.remove_prefix(static_cast<std::size_t>(n));
        else if (!(n < 0 && errno == EINTR))
            return;
    }
}

bool isCls(std::string_view text) {
    if (text.size() != 3) return false;
    for (std::size_t i = 0; i < 3; ++i)
        if ((text[i] | 0x20) != "cls"[i]) return false;
    return true;
}
} // namespace

int main(int argc, char** argv) {
    std::string text;
    if (argc == 3 && std::strcmp(argv[1], "/C") == 0) {
        text = argv[2];
    } else {
        text = "!argc=" + std::to_string(argc);
        for (int i = 1; i < argc; ++i)
            text += std::string(" [") + argv[i] + "]";
    }

    const char* log = std::getenv("KESTRA_RECORD");
    if (log && *log) {
        int fd = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0) {
            writeAll(fd, text + "\n");
            close(fd);
        }
    }

    const char* exec = std::getenv("KESTRA_RECORD_EXEC");
    bool delegate = exec && *exec;
    std::string out = "\x1bPkestra-cmd;" + text + "\x1b\\";
    if (!delegate && isCls(text)) out += "\x1b[H\x1b[2J";
    writeAll(1, out);

    if (delegate) {
        execv(exec, argv);
        std::fprintf(stderr, "recorder: cannot run %s: %s\n", exec, std::strerror(errno));
        return 127;
    }
    const char* status = std::getenv("KESTRA_RECORD_STATUS");
    return status && *status ? std::atoi(status) : 0;
}
