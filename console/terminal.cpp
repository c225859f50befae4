#include "console/terminal.h"

#include "console/failure.h"
#include "console/made_files.h"
#include "posix/io.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {
// Written once by startTerminal, read by the signal handlers: plain data only.
termios savedMode;
termios rawMode;
volatile std::sig_atomic_t haveSavedMode = 0;
volatile std::sig_atomic_t started = 0;
volatile std::sig_atomic_t runningChild = 0; // a pid_t; 0 while no child runs
volatile std::sig_atomic_t repaintAsked = 0;
volatile std::sig_atomic_t repaintsWanted = 1;
// The window's size as last asked, good until a SIGWINCH or SIGCONT clears sizeKnown.
volatile std::sig_atomic_t sizeKnown = 0;
int knownColumns = 80, knownRows = 25;
int repaintPipe[2] = {-1, -1};
bool atexitRegistered = false;
bool leaveWritten = false;
bool screenGone = false; // a write failed: nobody reads the output any more

// What the stop leaves, and what the start changes: the default rendition and a
// visible cursor.
constexpr char kLeave[] = "\x1b[0m\x1b[?25h";
constexpr char kCursorVisible[] = "\x1b[?25h";
constexpr char kLastClear[] = "\x1b[0m\x1b[2J\x1b[H";

// Every signal whose default action ends the process. SIGPIPE is ignored instead, and
// SIGTSTP, SIGCONT and SIGWINCH have handlers of their own.
constexpr int kFatalSignals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1,
    SIGSEGV,   SIGUSR2, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,
#if defined(SIGSTKFLT)
    SIGSTKFLT,
#endif
#if defined(SIGPOLL)
    SIGPOLL,
#endif
#if defined(SIGPWR)
    SIGPWR,
#endif
#if defined(SIGEMT)
    SIGEMT,
#endif
#if defined(SIGLOST)
    SIGLOST,
#endif
};

// How long a child that was passed an ending signal may take before it is killed.
constexpr int kChildGraceMilliseconds = 8000;

std::string held;                            // holdOut's bytes, not yet written
std::size_t heldClearAt = std::string::npos; // where a held last-so-far clear begins

void setMode(const termios& mode, int when) {
    while (tcsetattr(STDIN_FILENO, when, &mode) != 0 && errno == EINTR) {
    }
}

void writeRaw(const char* bytes, std::size_t size) {
    while (size > 0) {
        ssize_t n = write(STDOUT_FILENO, bytes, size);
        if (n > 0) {
            bytes += n;
            size -= static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return;
        }
    }
}

void askForRepaint() {
    if (!repaintsWanted) return;
    repaintAsked = 1;
    if (repaintPipe[1] >= 0) {
        ssize_t n = write(repaintPipe[1], "r", 1);
        (void)n; // a full pipe already holds a request
    }
}

bool reaped(pid_t child) {
    int status = 0;
    pid_t done = waitpid(child, &status, WNOHANG);
    return done == child || (done < 0 && errno == ECHILD);
}

// Async-signal-safe: the child gets the signal that ends kestra, a little time to end,
// then SIGKILL.
void endChild(pid_t child, int signal) {
    kill(child, signal);
    timespec step{0, 10 * 1000 * 1000};
    for (int waited = 0; waited < kChildGraceMilliseconds; waited += 10) {
        if (reaped(child)) return;
        nanosleep(&step, nullptr);
    }
    kill(child, SIGKILL);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

// Async-signal-safe only: kill, waitpid, tcsetattr, write, lstat, unlink, signal and raise.
void onFatalSignal(int signal) {
    int savedErrno = errno;
    pid_t child = static_cast<pid_t>(runningChild);
    if (child > 0) {
        runningChild = 0;
        endChild(child, signal);
    }
    removeMadeFiles();
    if (haveSavedMode) setMode(savedMode, TCSANOW);
    writeRaw(kLeave, sizeof kLeave - 1);
    std::signal(signal, SIG_DFL);
    std::raise(signal); // delivered, with the default action, as the handler returns
    errno = savedErrno;
}

// After a stop: raw again and the screen painted anew, unless a child has the terminal.
void takeTerminalBack() {
    sizeKnown = 0; // the window may have been resized while kestra was stopped
    if (runningChild == 0 && started) {
        if (haveSavedMode) setMode(rawMode, TCSANOW);
        askForRepaint();
    }
}

void onStopSignal(int) {
    int savedErrno = errno;
    // While a child runs the terminal is its own: it is left as the child has it.
    if (runningChild == 0 && started && haveSavedMode) {
        setMode(savedMode, TCSANOW);
        writeRaw(kLeave, sizeof kLeave - 1);
    }
    struct sigaction current {};
    sigaction(SIGTSTP, nullptr, &current);
    std::signal(SIGTSTP, SIG_DFL);
    sigset_t stopOnly;
    sigemptyset(&stopOnly);
    sigaddset(&stopOnly, SIGTSTP);
    std::raise(SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &stopOnly, nullptr); // stops here until continued
    sigaction(SIGTSTP, &current, nullptr);
    // Continued; or never stopped at all, as in a process group without a shell to take
    // the terminal back (the system discards the stop then, and no SIGCONT comes).
    takeTerminalBack();
    errno = savedErrno;
}

void onContinue(int) {
    int savedErrno = errno;
    takeTerminalBack();
    errno = savedErrno;
}

void onResize(int) {
    int savedErrno = errno;
    sizeKnown = 0;
    if (runningChild == 0 && started) askForRepaint();
    errno = savedErrno;
}

void handle(int signal, void (*handler)(int), const sigset_t& mask) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_mask = mask;
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
}

// Sets the ending handler on `signal` in one call and puts the old action back where it
// was SIG_IGN: a signal ignored by whoever started kestra (nohup, a background job) stays
// so. The signals are blocked meanwhile, so one that comes in the moment the handler is
// set waits, and putting SIG_IGN back discards it: what being ignored all along would
// have done, so nothing that matters is lost.
void handleUnlessIgnored(int signal, const struct sigaction& action) {
    struct sigaction old {};
    if (sigaction(signal, &action, &old) == 0 && old.sa_handler == SIG_IGN)
        sigaction(signal, &old, nullptr);
}

// Raised by a fault of the program's own, or by abort: none of them can be held back (a
// fault signal that is blocked ends the process at once), so their handlers are set first.
constexpr int kFaultSignals[] = {SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGSEGV, SIGSYS};

sigset_t maskAtStart;          // the signal mask kestra was started with
bool handlersHeldBack = false; // the handlers of finishSignalHandlers are not set yet

bool faultSignal(int signal) {
    for (int s : kFaultSignals)
        if (s == signal) return true;
    return false;
}

// The handled signals into `set`: the fatal ones (the fault signals only when asked for),
// SIGTSTP, SIGCONT and SIGWINCH, and with `realTime` the real-time ones.
void addHandled(sigset_t& set, bool faults, bool realTime) {
    for (int s : kFatalSignals)
        if (faults || !faultSignal(s)) sigaddset(&set, s);
    sigaddset(&set, SIGTSTP);
    sigaddset(&set, SIGCONT);
    sigaddset(&set, SIGWINCH);
#if defined(SIGRTMIN) && defined(SIGRTMAX)
    if (realTime)
        for (int s = SIGRTMIN; s <= SIGRTMAX; ++s)
            sigaddset(&set, s);
#else
    (void)realTime;
#endif
}

// What every handler runs with blocked.
sigset_t handlerMask() {
    sigset_t mask;
    sigemptyset(&mask);
    addHandled(mask, true, false);
    return mask;
}

void setEndingHandlers(bool faults, const sigset_t& mask) {
    struct sigaction ending {};
    ending.sa_handler = onFatalSignal;
    ending.sa_mask = mask;
    ending.sa_flags = SA_RESTART;
    for (int s : kFatalSignals)
        if (faultSignal(s) == faults) handleUnlessIgnored(s, ending);
#if defined(SIGRTMIN) && defined(SIGRTMAX)
    if (!faults)
        for (int s = SIGRTMIN; s <= SIGRTMAX; ++s)
            handleUnlessIgnored(s, ending);
#endif
}

// Some fifty handlers take some fifty system calls, 3% of the time to the first
// screen. So the start sets only the fault signals' handlers and keeps every other handled
// signal blocked; finishSignalHandlers sets the rest once the first screen is out, before
// any wait, and unblocks them. One that came meanwhile has waited: it is handled then.
void startSignalHandlers() {
    sigset_t all, before;
    sigemptyset(&all);
    addHandled(all, true, true);
    sigprocmask(SIG_BLOCK, &all, &before);
    if (!handlersHeldBack) maskAtStart = before;
    setEndingHandlers(true, handlerMask());
    // A closed output pipe is a screen that is gone, seen as EPIPE: not a way to die.
    handle(SIGPIPE, SIG_IGN, all);
    sigset_t heldBack = maskAtStart;
    addHandled(heldBack, false, true);
    sigprocmask(SIG_SETMASK, &heldBack, nullptr);
    handlersHeldBack = true;
}

void openRepaintPipe();

void finishSignalHandlers() {
    if (!handlersHeldBack) return;
    handlersHeldBack = false;
    openRepaintPipe();
    const sigset_t mask = handlerMask();
    setEndingHandlers(false, mask);
    handle(SIGTSTP, onStopSignal, mask);
    handle(SIGCONT, onContinue, mask);
    handle(SIGWINCH, onResize, mask);
    sigprocmask(SIG_SETMASK, &maskAtStart, nullptr);
}

void openRepaintPipe() {
    if (repaintPipe[0] >= 0) return;
    if (pipe2(repaintPipe, O_CLOEXEC | O_NONBLOCK) != 0) repaintPipe[0] = repaintPipe[1] = -1;
}

// Raw input: every key arrives as its bytes, at once, unechoed; Ctrl+C and Ctrl+Z
// are bytes, Enter is 13. Raw output too: the program writes "\r\n" for a line break
// and places the cursor itself, and without output processing the terminal driver
// passes a screen on as it stands instead of looking at every byte of it.
termios makeRaw(termios mode) {
    mode.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    mode.c_oflag &= ~OPOST;
    mode.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    return mode;
}

// Once a write fails (EPIPE and the like), the screen is gone: nothing sensible is left to
// do with these bytes or any later ones.
void writeScreen(std::string_view bytes) {
    if (!screenGone && !writeAll(STDOUT_FILENO, bytes)) screenGone = true;
    finishSignalHandlers();
}

void stopTerminalAtExit() {
    stopTerminal();
}
} // namespace

void startTerminal() {
    if (started) return;
    if (!haveSavedMode && tcgetattr(STDIN_FILENO, &savedMode) == 0) { // fails unless a terminal
        rawMode = makeRaw(savedMode);
        haveSavedMode = 1;
    }
    startSignalHandlers();
    std::set_new_handler(outOfMemoryStop);
    if (!atexitRegistered) {
        std::atexit(stopTerminalAtExit);
        atexitRegistered = true;
    }
    // Keys typed before the start stay queued: no flush.
    if (haveSavedMode) setMode(rawMode, TCSANOW);
    leaveWritten = false;
    started = 1;
}

void stopTerminal() {
    if (heldClearAt != std::string::npos) {
        // Nothing was painted on the last clear: it is made in the terminal's own colours.
        held.resize(heldClearAt);
        held += kLastClear;
    }
    if (!leaveWritten) {
        held += kLeave;
        leaveWritten = true;
    }
    flushOut();
    if (!started) return;
    started = 0;
    if (haveSavedMode) setMode(savedMode, TCSADRAIN);
}

void suspendTerminal() {
    holdOut(kLeave);
    flushOut(); // before the child writes
    if (started && haveSavedMode) setMode(savedMode, TCSADRAIN);
}

void resumeTerminal() {
    sizeKnown = 0; // a child may have had the terminal in a process group of its own
    if (started && haveSavedMode) setMode(rawMode, TCSADRAIN);
    // A program may have hidden the cursor; what kestra writes next has it showing.
    writeOut(kCursorVisible);
}

void setRunningChild(pid_t child) {
    runningChild = static_cast<std::sig_atomic_t>(child);
}

bool consoleInteractive() {
    return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
}

bool keyboardIsTerminal() {
    return isatty(STDIN_FILENO);
}

void writeOut(std::string_view bytes) {
    if (held.empty()) return writeScreen(bytes);
    held += bytes;
    flushOut();
}

void writeOutTaking(std::string&& bytes) {
    if (held.empty() || bytes.capacity() < held.size() + bytes.size()) return writeOut(bytes);
    bytes.insert(0, held);
    held.clear();
    heldClearAt = std::string::npos;
    writeScreen(bytes);
}

void holdOut(std::string_view bytes) {
    held += bytes;
    heldClearAt = std::string::npos;
}

void holdClear(std::string_view rendition) {
    heldClearAt = held.size();
    held += rendition;
    held += "\x1b[2J\x1b[H";
}

void holdRendition(std::string_view rendition) {
    held += rendition;
}

void flushOut() {
    heldClearAt = std::string::npos;
    // flushOut comes before every wait: the held-back handlers are set by then, after the
    // first screen when there is one (writeScreen sets them).
    if (held.empty()) return finishSignalHandlers();
    std::string bytes;
    bytes.swap(held);
    writeScreen(bytes);
}

TerminalSize terminalSize() {
    if (sizeKnown) return {knownColumns, knownRows};
    // Kept only while the handlers that forget it are set or their signals held back. Marked
    // known before it is asked: a resize during the ioctl has it asked again next time.
    if (started) sizeKnown = 1;
    winsize size{};
    TerminalSize result{80, 25};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0) {
        if (size.ws_col > 0) result.columns = size.ws_col;
        if (size.ws_row > 0) result.rows = size.ws_row;
    }
    knownColumns = result.columns;
    knownRows = result.rows;
    return result;
}

void keepScreenAsShown() {
    repaintsWanted = 0;
    repaintAsked = 0;
    char drain[64];
    while (repaintPipe[0] >= 0 && read(repaintPipe[0], drain, sizeof drain) > 0) {
    }
}

int repaintDescriptor() {
    return repaintPipe[0];
}

bool takeRepaintRequest() {
    // The handler sets the flag and writes its byte in one go, so the pipe holds a byte only
    // while the flag is set: with no request there is nothing to read. The flag is cleared
    // before the drain: a request that comes between leaves the flag set for the next look,
    // one that comes after leaves its byte to wake the next wait.
    if (!repaintAsked) return false;
    repaintAsked = 0;
    char drain[64];
    while (repaintPipe[0] >= 0 && read(repaintPipe[0], drain, sizeof drain) > 0) {
    }
    return true;
}
