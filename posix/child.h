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
