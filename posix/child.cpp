#include "posix/child.h"

#include <cerrno>
#include <sys/wait.h>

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

int exitCode(int waitStatus) {
    if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
    return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 1;
}
