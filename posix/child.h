// Running a child in the foreground, as a shell does.
#pragma once
#include <csignal>
#include <sys/types.h>

// While the child runs, Ctrl+C and Ctrl+\ are for it: ignored here, and put back after.
struct IgnoredSignals {
    struct sigaction interrupt, quit;
};
IgnoredSignals ignoreKeyboardSignals();
void restoreKeyboardSignals(const IgnoredSignals& previous);

// Waits until child has ended, through interruptions by signals. False when there is no
// such child (errno says why).
bool waitForChild(pid_t child, int& waitStatus);

// A wait status as a shell reports it: the exit status, or 128 plus the ending signal.
int exitCode(int waitStatus);

// Ends child: sends it signal, gives it graceMilliseconds to end, then SIGKILL; reaps it
// either way. Returns its wait status (0 when something else reaped it first).
// Async-signal-safe (kill, waitpid and nanosleep only), so signal handlers call it too.
int endChild(pid_t child, int signal, int graceMilliseconds);
