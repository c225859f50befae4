/*
 * Keeps keyboard signals away from the parent while a child runs, waits for the child and turns
 * its wait status into an exit code. The caller keeps what ignoreKeyboardSignals returns and gives
 * it to restoreKeyboardSignals once the wait is over.
 */
#include "posix/child.h"

#include <cerrno>
#include <sys/wait.h>
#include <time.h>

IgnoredSignals ignoreKeyboardSignals() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    IgnoredSignals previous{};
    sigaction(SIGINT, &ignore, &previous.interrupt);
    sigaction(SIGQUIT, &ignore, &previous.quit);
    return previous;
}

void restoreKeyboardSignals(const IgnoredSignals& previous) {
    sigaction(SIGINT, &previous.interrupt, nullptr);
    sigaction(SIGQUIT, &previous.quit, nullptr);
}

bool waitForChild(pid_t child, int& waitStatus) {
    for (;;) {
        if (waitpid(child, &waitStatus, 0) == child) return true;
        if (errno != EINTR) return false;
    }
}

// A child ended by SIGINT (2) gives 130; a status that is neither an exit nor a signal gives 1.
int exitCode(int waitStatus) {
    if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
    return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 1;
}

int endChild(pid_t child, int signal, int graceMilliseconds) {
    kill(child, signal);
    int status = 0;
    timespec step{0, 10 * 1000 * 1000};
    // Counts 10 ms steps, not real time: a grace of 250 polls up to 25 times, and 0 goes straight
    // to SIGKILL.
    for (int waited = 0; waited < graceMilliseconds; waited += 10) {
        pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) return status;
        if (done < 0 && errno == ECHILD) return 0;
        nanosleep(&step, nullptr);
    }
    kill(child, SIGKILL);
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}
