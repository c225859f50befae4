#include "console/terminal.h"

#include "console/made_files.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {
// Written once by startTerminal, read by the signal handlers: plain data only.
termios savedMode;
termios rawMode;
volatile std::sig_atomic_t haveSavedMode = 0;
volatile std::sig_atomic_t started = 0;
bool atexitRegistered = false;

constexpr int kFatalSignals[] = {SIGTERM, SIGHUP,  SIGINT, SIGQUIT,
                                 SIGSEGV, SIGABRT, SIGBUS, SIGFPE};

constexpr char kDefaultRendition[] = "\x1b[0m\x1b[?25h";

std::string held; // holdOut's bytes, not yet written

void restoreSavedMode() {
    if (haveSavedMode) tcsetattr(STDIN_FILENO, TCSANOW, &savedMode);
}

// Async-signal-safe only: tcsetattr, write, lstat, unlink, signal and raise.
void onFatalSignal(int signal) {
    int savedErrno = errno;
    removeMadeFiles();
    restoreSavedMode();
    ssize_t written = write(STDOUT_FILENO, kDefaultRendition, sizeof kDefaultRendition - 1);
    (void)written;
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    errno = savedErrno;
}

void installSignalHandlers() {
    struct sigaction action {};
    action.sa_handler = onFatalSignal;
    sigemptyset(&action.sa_mask);
    for (int s : kFatalSignals)
        sigaddset(&action.sa_mask, s);
    for (int s : kFatalSignals)
        sigaction(s, &action, nullptr);
}

// Raw input: every key arrives as its bytes, at once, unechoed; Ctrl+C and Ctrl+Z
// are bytes, Enter is 13. Output processing stays as found: the program writes
// "\r\n" for a line break, so it does not depend on ONLCR either way.
termios makeRaw(termios mode) {
    mode.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    mode.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    return mode;
}

void writeAll(std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd out{STDOUT_FILENO, POLLOUT, 0};
            poll(&out, 1, -1);
        } else {
            return; // the screen is gone; nothing sensible is left to do with the bytes
        }
    }
}

void stopTerminalAtExit() {
    stopTerminal();
}
} // namespace

void startTerminal() {
    if (started) return;
    if (!haveSavedMode && isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &savedMode) == 0) {
        rawMode = makeRaw(savedMode);
        haveSavedMode = 1;
    }
    installSignalHandlers();
    if (!atexitRegistered) {
        std::atexit(stopTerminalAtExit);
        atexitRegistered = true;
    }
    // Keys typed before the start stay queued: no flush.
    if (haveSavedMode) tcsetattr(STDIN_FILENO, TCSANOW, &rawMode);
    started = 1;
}

void stopTerminal() {
    flushOut();
    if (!started) return;
    started = 0;
    if (haveSavedMode) tcsetattr(STDIN_FILENO, TCSADRAIN, &savedMode);
}

void suspendTerminal() {
    flushOut(); // before the child writes
    if (started && haveSavedMode) tcsetattr(STDIN_FILENO, TCSADRAIN, &savedMode);
}

void resumeTerminal() {
    if (started && haveSavedMode) tcsetattr(STDIN_FILENO, TCSADRAIN, &rawMode);
}

bool consoleInteractive() {
    return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
}

bool keyboardIsTerminal() {
    return isatty(STDIN_FILENO);
}

void writeOut(std::string_view bytes) {
    if (held.empty()) return writeAll(bytes);
    held += bytes;
    flushOut();
}

void holdOut(std::string_view bytes) {
    held += bytes;
}

void flushOut() {
    if (held.empty()) return;
    std::string bytes;
    bytes.swap(held);
    writeAll(bytes);
}

TerminalSize terminalSize() {
    winsize size{};
    TerminalSize result{80, 25};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0) {
        if (size.ws_col > 0) result.columns = size.ws_col;
        if (size.ws_row > 0) result.rows = size.ws_row;
    }
    return result;
}
