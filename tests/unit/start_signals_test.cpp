// The start holds back all handlers but those of the fault signals until the first screen
// is out; a signal that comes meanwhile is not lost, and a fault is handled at once.
#include "console/terminal.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Ended {
    int signal; // 0 when the child was not ended by a signal
    std::string out;
};

// In a child with standard output into a pipe: the start, `signal` raised, a line, and
// then the first output.
Ended raiseAtTheStart(int signal) {
    int ends[2];
    if (pipe(ends) != 0) return {0, "pipe failed"};
    pid_t child = fork();
    if (child == 0) {
        alarm(30);
        dup2(ends[1], STDOUT_FILENO);
        close(ends[0]);
        close(ends[1]);
        startTerminal();
        raise(signal);
        const std::string_view line = "before the first output|";
        if (write(STDOUT_FILENO, line.data(), line.size()) < 0) _exit(2);
        writeOut("first output|");
        _exit(0);
    }
    close(ends[1]);
    std::string out;
    char buffer[4096];
    ssize_t n;
    while ((n = read(ends[0], buffer, sizeof buffer)) > 0)
        out.append(buffer, static_cast<std::size_t>(n));
    close(ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return {WIFSIGNALED(status) ? WTERMSIG(status) : 0, out};
}

} // namespace

TEST(StartSignals, AHeldBackSignalEndsTheRunOnceTheFirstOutputIsOut) {
    for (int signal : {SIGTERM, SIGHUP, SIGUSR1, SIGRTMIN, SIGRTMAX}) {
        SCOPED_TRACE(signal);
        Ended ended = raiseAtTheStart(signal);
        EXPECT_EQ(ended.signal, signal);
        EXPECT_EQ(ended.out.rfind("before the first output|first output|", 0), 0u) << ended.out;
        // The handler's own leaving sequence: the terminal was put back.
        EXPECT_NE(ended.out.find("\x1b[?25h"), std::string::npos) << ended.out;
    }
}

TEST(StartSignals, AFaultSignalIsHandledAtOnce) {
    for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
        SCOPED_TRACE(signal);
        Ended ended = raiseAtTheStart(signal);
        EXPECT_EQ(ended.signal, signal);
        EXPECT_EQ(ended.out.find("before"), std::string::npos) << ended.out;
        EXPECT_NE(ended.out.find("\x1b[?25h"), std::string::npos) << ended.out;
    }
}
