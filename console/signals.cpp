#include "console/signals.h"

#include "console/cleanup.h"
#include "console/terminal_mode.h"
#include "posix/child.h"
#include "posix/io.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <string_view>
#include <unistd.h>

namespace {
volatile std::sig_atomic_t runningChild = 0; // a pid_t; 0 while no child runs
volatile std::sig_atomic_t repaintAsked = 0;
volatile std::sig_atomic_t repaintsWanted = 1;
// The window's size as last asked is good until a SIGWINCH or SIGCONT clears this.
volatile std::sig_atomic_t sizeKnown = 0;
int repaintPipe[2] = {-1, -1};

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

// The default rendition and a visible cursor, written as the terminal is put back.
void writeLeaving() {
    writeAll(STDOUT_FILENO, kLeaveTerminal);
}

void askForRepaint() {
    if (!repaintsWanted) return;
    repaintAsked = 1;
    if (repaintPipe[1] >= 0) {
        ssize_t n = write(repaintPipe[1], "r", 1);
        (void)n; // a full pipe already holds a request
    }
}

// Async-signal-safe only: kill, waitpid, tcsetattr, write, the cleanups, signal and raise.
void onFatalSignal(int signal) {
    int savedErrno = errno;
    pid_t child = static_cast<pid_t>(runningChild);
    if (child > 0) {
        runningChild = 0;
        endChild(child, signal, kChildGraceMilliseconds);
    }
    runCleanups();
    leaveRawMode(false);
    writeLeaving();
    std::signal(signal, SIG_DFL);
    std::raise(signal); // delivered, with the default action, as the handler returns
    errno = savedErrno;
}

// After a stop: raw again and the screen painted anew, unless a child has the terminal.
void takeTerminalBack() {
    sizeKnown = 0; // the window may have been resized while kestra was stopped
    continueRawMode();
    if (modeState() == ModeState::Raw) askForRepaint();
}

void onStopSignal(int) {
    int savedErrno = errno;
    // While a child runs the terminal is its own: it is left as the child has it.
    if (pauseRawMode()) writeLeaving();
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
    if (modeState() == ModeState::Raw) askForRepaint();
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

void openRepaintPipe() {
    if (repaintPipe[0] >= 0) return;
    if (pipe2(repaintPipe, O_CLOEXEC | O_NONBLOCK) != 0) repaintPipe[0] = repaintPipe[1] = -1;
}
} // namespace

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

void setRunningChild(pid_t child) {
    runningChild = static_cast<std::sig_atomic_t>(child);
}

void stopAsSignalled() {
    std::raise(SIGTSTP);
}

void keepScreenAsShown() {
    repaintsWanted = 0;
    repaintAsked = 0;
    char drain[64];
    while (repaintPipe[0] >= 0 && read(repaintPipe[0], drain, sizeof drain) > 0) {
    }
}

void paintScreensAgain() {
    repaintsWanted = 1;
}

bool windowSizeKnown() {
    return sizeKnown != 0;
}

void setWindowSizeKnown(bool known) {
    sizeKnown = known ? 1 : 0;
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
