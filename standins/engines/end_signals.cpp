/*
 * Keeps the end signals blocked except while the engine waits, and records the one that arrives
 * for the engine to act on.
 */
#include "standins/engines/end_signals.h"

#include <unistd.h>

namespace {

constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
volatile sig_atomic_t cameSignal = 0;

void noteEndSignal(int sig) {
    cameSignal = sig;
}

} // namespace

void holdEndSignals(sigset_t& waking) {
    sigset_t held;
    sigemptyset(&held);
    for (int sig : kEndSignals)
        sigaddset(&held, sig);
    sigprocmask(SIG_BLOCK, &held, &waking);
    // Taken out even if they were blocked at the start, so that the wait can be interrupted.
    for (int sig : kEndSignals)
        sigdelset(&waking, sig);
    struct sigaction on {};
    on.sa_handler = noteEndSignal;
    for (int sig : kEndSignals)
        sigaction(sig, &on, nullptr);
}

int endSignalCame() {
    return cameSignal;
}

void endAsSignal(int sig) {
    signal(sig, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    // Still blocked, the signal stays pending until the unblocking below delivers it.
    raise(sig);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    _exit(128 + sig);
}
