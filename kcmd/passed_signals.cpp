#include "kcmd/passed_signals.h"

#include "posix/child.h"

#include <iterator>

namespace {
// SIGINT and SIGQUIT are not here: kcmd ignores them while a program runs, which gets
// them from the keyboard itself.
constexpr int kEndingSignals[] = {SIGHUP,  SIGTERM, SIGUSR1,   SIGUSR2, SIGALRM,
                                  SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF};

// Less than kestra gives kcmd, so that a program deaf to the signal is killed here
// before kestra kills kcmd.
constexpr int kGraceMilliseconds = 6000;

volatile std::sig_atomic_t program = 0;
struct sigaction previous[std::size(kEndingSignals)];

// Async-signal-safe only: endChild, sigaction and raise.
void passOn(int signal) {
    auto child = static_cast<pid_t>(program);
    if (child > 0) endChild(child, signal, kGraceMilliseconds);
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigaction(signal, &byDefault, nullptr);
    raise(signal); // ends kcmd as the handler returns
}
} // namespace

void holdEndingSignals(sigset_t& unblocked) {
    sigset_t ending;
    sigemptyset(&ending);
    for (int s : kEndingSignals)
        sigaddset(&ending, s);
    sigprocmask(SIG_BLOCK, &ending, &unblocked);
}

void passSignalsTo(pid_t child, const sigset_t& unblocked) {
    program = child;
    struct sigaction action {};
    action.sa_handler = passOn;
    sigemptyset(&action.sa_mask);
    for (int s : kEndingSignals)
        sigaddset(&action.sa_mask, s);
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
        sigaction(kEndingSignals[i], nullptr, &previous[i]);
        // What kcmd was started ignoring, it still ignores.
        if (previous[i].sa_handler != SIG_IGN) sigaction(kEndingSignals[i], &action, nullptr);
    }
    sigprocmask(SIG_SETMASK, &unblocked, nullptr);
}

void stopPassingSignals() {
    sigset_t unblocked;
    holdEndingSignals(unblocked);
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i)
        sigaction(kEndingSignals[i], &previous[i], nullptr);
    program = 0;
    sigprocmask(SIG_SETMASK, &unblocked, nullptr);
}
