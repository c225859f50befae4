#include "standins/run/terminal_filter.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Descriptors first to last, in one call where the system has close_range.
void closeRange(unsigned first, unsigned last) {
#if defined(__linux__) && defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 34)
    if (close_range(first, last, 0) == 0) return;
#endif
    long most = sysconf(_SC_OPEN_MAX);
    const unsigned end = most > 0 && most < 4096 ? static_cast<unsigned>(most) : 4096;
    for (unsigned fd = first; fd <= last && fd < end; ++fd)
        close(static_cast<int>(fd));
}

// The descriptor is /dev/null.
bool discarded(int fd) {
    struct stat st, null;
    return fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && stat("/dev/null", &null) == 0 &&
           S_ISCHR(null.st_mode) && st.st_rdev == null.st_rdev;
}

// Every descriptor but those of keep (negative ones stand for none).
void closeAllBut(std::array<int, 4> keep) {
    std::sort(keep.begin(), keep.end());
    unsigned next = 0;
    for (int fd : keep) {
        if (fd < 0 || static_cast<unsigned>(fd) < next) continue;
        if (static_cast<unsigned>(fd) > next) closeRange(next, static_cast<unsigned>(fd) - 1);
        next = static_cast<unsigned>(fd) + 1;
    }
    closeRange(next, ~0U);
}

enum State { Ground, Escape, EscapeIntermediate, Csi, Text, TextEscape, Utf8 };

constexpr std::size_t kLongestKept = 16;
constexpr std::size_t kPipeBytes = 1 << 20;
constexpr int kPaceMilliseconds = 10;

bool kept(unsigned char c) {
    return (c >= 0x20 && c < 0x7F) || c == '\r' || c == '\n' || c == '\b' || c == '\t';
}

// CSI with decimal parameters only and a final byte that moves the cursor on its line or
// to the lines next to it, or erases in the line.
bool progressMovement(const std::string& sequence) {
    char final = sequence.back();
    if (std::string_view("ABCDGK").find(final) == std::string_view::npos) return false;
    for (std::size_t i = 2; i + 1 < sequence.size(); ++i)
        if (!(sequence[i] >= '0' && sequence[i] <= '9') && sequence[i] != ';') return false;
    return sequence.size() <= kLongestKept;
}

void plainByte(OutputFilter& f, unsigned char c, std::string& out) {
    if (kept(c)) {
        out += static_cast<char>(c);
    } else if (c == 0x1B) {
        f.state = Escape;
    } else if (c >= 0xC2 && c <= 0xF4) {
        f.state = Utf8;
        f.held.assign(1, static_cast<char>(c));
        f.needed = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
    }
    // Every other control byte, C1 controls and stray UTF-8 bytes are dropped.
}

} // namespace

std::string filterTerminalOutput(OutputFilter& f, std::string_view chunk) {
    std::string out;
    out.reserve(chunk.size());
    for (std::size_t i = 0; i < chunk.size(); ++i) {
        const auto c = static_cast<unsigned char>(chunk[i]);
        switch (f.state) {
        case Ground: {
            // Progress lines are plain text almost throughout: taken a run at a time.
            std::size_t end = i;
            while (end < chunk.size() && kept(static_cast<unsigned char>(chunk[end])))
                ++end;
            if (end == i) {
                plainByte(f, c, out);
                break;
            }
            out.append(chunk.substr(i, end - i));
            i = end - 1;
            break;
        }
        case Escape:
            f.state = Ground;
            if (c == '[') {
                f.state = Csi;
                f.held = "\x1b[";
            } else if (c == ']' || c == 'P' || c == '_' || c == '^' || c == 'X') {
                f.state = Text;
            } else if (c >= 0x20 && c <= 0x2F) {
                f.state = EscapeIntermediate;
            } else if (c < 0x20 || c >= 0x7F) {
                plainByte(f, c, out);
            }
            break;
        case EscapeIntermediate:
            if (c >= 0x30 && c <= 0x7E)
                f.state = Ground;
            else if (c < 0x20 || c >= 0x7F) {
                f.state = Ground;
                plainByte(f, c, out);
            }
            break;
        case Csi:
            if (c >= 0x20 && c <= 0x3F) {
                if (f.held.size() < 64) f.held += static_cast<char>(c);
            } else if (c >= 0x40 && c <= 0x7E) {
                f.held += static_cast<char>(c);
                if (progressMovement(f.held)) out += f.held;
                f.state = Ground;
            } else {
                f.state = Ground;
                plainByte(f, c, out);
            }
            break;
        case Text:
            if (c == 0x07)
                f.state = Ground;
            else if (c == 0x1B)
                f.state = TextEscape;
            break;
        case TextEscape: f.state = c == '\\' ? Ground : c == 0x1B ? TextEscape : Text; break;
        case Utf8:
            if ((c & 0xC0) != 0x80) {
                f.state = Ground;
                plainByte(f, c, out);
                break;
            }
            f.held += static_cast<char>(c);
            if (--f.needed > 0) break;
            f.state = Ground;
            // U+0080 to U+009F are the C1 controls, written in UTF-8.
            if (!(static_cast<unsigned char>(f.held[0]) == 0xC2 &&
                  static_cast<unsigned char>(f.held[1]) < 0xA0))
                out += f.held;
            break;
        }
    }
    return out;
}

namespace {

[[noreturn]] void runFilter(int in, int terminal, int pace) {
    // The filter outlives a signal meant for the group: the program's last words still
    // reach the terminal, and the program never writes into a pipe nobody reads.
    for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE})
        signal(sig, SIG_IGN);
    OutputFilter filter;
    std::vector<char> buffer(kPipeBytes);
    for (;;) {
        ssize_t n = read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) _exit(0);
        std::string out = filterTerminalOutput(
            filter, std::string_view(buffer.data(), static_cast<std::size_t>(n)));
        for (std::size_t done = 0; done < out.size();) {
            ssize_t w = write(terminal, out.data() + done, out.size() - done);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) break; // the terminal is gone: keep reading, so the program goes on
            done += static_cast<std::size_t>(w);
        }
        // lrzsz writes its progress twice a block; a filter woken for each write costs it a
        // switch between processes every time (a quarter of a ZMODEM send's speed over a
        // pty pair). So the pipe fills for a moment between reads, until the stand-in
        // closes pace: the program has ended, and the rest is read straight on.
        if (pace >= 0 && static_cast<std::size_t>(n) < buffer.size()) {
            pollfd p{pace, POLLIN, 0};
            if (poll(&p, 1, kPaceMilliseconds) > 0) {
                close(pace);
                pace = -1;
            }
        }
    }
}

} // namespace

FilteredOutput filterOutput(bool both) {
    FilteredOutput output;
    // Output that nobody will see needs no filter, and lrzsz writes some 140,000 progress
    // lines in a large transfer: a pipe to a filter costs time that /dev/null doesn't.
    if (discarded(STDERR_FILENO) && (!both || discarded(STDOUT_FILENO))) return output;
    int fds[2];
    int pace[2];
    if (pipe(fds) != 0) return output;
    if (pipe2(pace, O_CLOEXEC) != 0) {
        close(fds[0]);
        close(fds[1]);
        return output;
    }
#if defined(F_SETPIPE_SZ)
    // Room for what a fast transfer writes between two of the filter's reads; where the
    // system gives less, the program waits for the filter now and then.
    fcntl(fds[0], F_SETPIPE_SZ, static_cast<int>(kPipeBytes));
#endif
    pid_t pid = fork();
    if (pid < 0) {
        for (int fd : {fds[0], fds[1], pace[0], pace[1]})
            close(fd);
        return output;
    }
    if (pid == 0) {
        int terminal = dup(STDERR_FILENO);
        closeAllBut({fds[0], terminal, pace[0], STDERR_FILENO});
        runFilter(fds[0], terminal, pace[0]);
    }
    close(fds[0]);
    close(pace[0]);
    output.filter = pid;
    output.pace = pace[1];
    output.saved[0] = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    dup2(fds[1], STDERR_FILENO);
    if (both) {
        output.saved[1] = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
        dup2(fds[1], STDOUT_FILENO);
    }
    close(fds[1]);
    return output;
}

void restoreOutput(FilteredOutput& output) {
    const int targets[2] = {STDERR_FILENO, STDOUT_FILENO};
    for (int i = 0; i < 2; ++i) {
        if (output.saved[i] < 0) continue;
        dup2(output.saved[i], targets[i]);
        close(output.saved[i]);
        output.saved[i] = -1;
    }
}

bool filteredOutputDone(FilteredOutput& output) {
    if (output.pace >= 0) {
        close(output.pace);
        output.pace = -1;
    }
    if (output.filter < 0) return true;
    if (waitpid(output.filter, nullptr, WNOHANG) != output.filter) return false;
    output.filter = -1;
    return true;
}

void stopFilter(FilteredOutput& output) {
    if (filteredOutputDone(output)) return;
    kill(output.filter, SIGKILL);
    while (waitpid(output.filter, nullptr, 0) < 0 && errno == EINTR) {
    }
    output.filter = -1;
}
