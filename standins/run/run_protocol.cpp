#include "standins/run/run_protocol.h"

#include "posix/child.h"
#include "posix/clock.h"
#include "standins/report/message.h"
#include "standins/report/own_progress.h"
#include "standins/run/relay.h"
#include "standins/run/resume_tap.h"
#include "standins/run/stall_watch.h"
#include "standins/run/terminal_filter.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#if defined(__linux__)
#include <sys/prctl.h>
#elif defined(__FreeBSD__)
#include <sys/procctl.h>
#endif
#include <time.h>
#include <unistd.h>

namespace {

// The program is asked to end first, and forced when it has not gone after this long.
constexpr int kEndGraceMilliseconds = 5000;

volatile sig_atomic_t endSignal = 0;

// Written to by the handlers of SIGCHLD and the end signals, so that one poll waits for the
// program's end, an end request and the watchdog's next second at once.
int wakeFds[2] = {-1, -1};

void wake() {
    int saved = errno;
    if (wakeFds[1] >= 0) {
        ssize_t ignored = write(wakeFds[1], "", 1);
        (void)ignored;
    }
    errno = saved;
}

void noteEnd(int) {
    endSignal = 1;
    wake();
}

void noteChild(int) {
    wake();
}

bool openWakePipe() {
    if (wakeFds[0] >= 0) return true;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    wakeFds[0] = fds[0];
    wakeFds[1] = fds[1];
    return true;
}

// Sleeps until a signal handler writes to the pipe or seconds pass; passes on the bytes
// between the line and the program meanwhile. False when it woke for those bytes alone: no
// signal came and the time is not up, so the program has not ended since the last look.
bool waitForWake(double seconds, Relay* relay = nullptr) {
    int milliseconds = seconds <= 0 ? 0 : static_cast<int>(seconds * 1000) + 1;
    pollfd p[3] = {{wakeFds[0], POLLIN, 0}, {}, {}};
    int count = 1 + (relay != nullptr ? relayFds(*relay, p + 1) : 0);
    if (poll(p, static_cast<nfds_t>(count), milliseconds) <= 0) return true;
    bool woken = p[0].revents != 0;
    if (woken) {
        char drained[64];
        while (read(wakeFds[0], drained, sizeof drained) > 0) {
        }
    }
    if (relay != nullptr) pumpRelay(*relay, p + 1, count - 1);
    return woken;
}

// The bytes each way are the relay's own count.
ProgressSample sample(const Relay& relay, const ProtocolRun& run) {
    ProgressSample s;
    s.haveIo = true;
    s.readBytes = relay.fromLine;
    s.writtenBytes = relay.toLine;
    if (run.area != nullptr) s.filesSignature = receiveAreaSignature(*run.area);
    return s;
}

// Bytes so far: what a send wrote to the line, what a receive has in its files.
void showProgress(OwnProgress& progress, const ProgressSample& taken, const ProtocolRun& run,
                  double seconds) {
    std::int64_t bytes = 0;
    if (run.area != nullptr)
        bytes = receivedBytes(*run.area);
    else if (taken.haveIo)
        bytes = static_cast<std::int64_t>(taken.writtenBytes);
    else
        return;
    if (run.sendBytes > 0 && bytes > run.sendBytes) bytes = run.sendBytes; // packet overhead
    showOwnProgress(progress, bytes, seconds, run.sendBytes);
}

// The pipe from which C-Kermit reads its commands; the whole script fits in its buffer.
int scriptPipe(const std::string& script) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    fcntl(fds[1], F_SETFD, FD_CLOEXEC);
    ssize_t n = write(fds[1], script.data(), script.size());
    close(fds[1]);
    if (n != static_cast<ssize_t>(script.size())) {
        close(fds[0]);
        return -1;
    }
    return fds[0];
}

// A stand-in killed outright takes its protocol program with it, so that nothing holds
// the port once it is gone.
void dieWithStandin(pid_t standin) {
#if defined(__linux__)
    prctl(PR_SET_PDEATHSIG, SIGKILL);
#elif defined(__FreeBSD__)
    int signal = SIGKILL;
    procctl(P_PID, 0, PROC_PDEATHSIG_CTL, &signal);
#endif
    if (getppid() != standin) _exit(127); // it is gone already
}

[[noreturn]] void startChild(const ProtocolRun& run, int script, int lineFd, pid_t standin) {
    for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGCHLD})
        signal(sig, SIG_DFL);
    dieWithStandin(standin);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (script >= 0) {
        if (script != kKermitScriptFd) {
            dup2(script, kKermitScriptFd);
        } else {
            fcntl(script, F_SETFD, 0);
        }
    } else {
        dup2(lineFd, STDIN_FILENO);
        dup2(lineFd, STDOUT_FILENO);
    }
    if (run.quiet) {
        // C-Kermit opens the line itself; its own terminal must not read or write it.
        int nowhere = open("/dev/null", O_RDWR);
        if (nowhere >= 0) {
            dup2(nowhere, STDERR_FILENO);
            if (script >= 0) {
                dup2(nowhere, STDIN_FILENO);
                dup2(nowhere, STDOUT_FILENO);
            }
        }
    }
    if (!run.workDir.empty() && chdir(run.workDir.c_str()) != 0) {
        std::fprintf(stderr, "cannot enter %s: %s\n", run.workDir.c_str(), std::strerror(errno));
        _exit(127);
    }
    if (run.inProcess != nullptr) _exit(run.inProcess(lineFd));
    std::vector<char*> argv;
    for (const std::string& arg : run.args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(run.path.c_str(), argv.data());
    std::fprintf(stderr, "cannot start %s: %s\n", run.path.c_str(), std::strerror(errno));
    _exit(127);
}

// Ends the program: asked first, forced when it does not go within the grace; what it
// writes meanwhile still reaches the line.
int endProgram(pid_t child, Relay& relay) {
    kill(child, SIGTERM);
    double until = now() + kEndGraceMilliseconds / 1000.0;
    int status = 0;
    while (now() < until) {
        if (waitpid(child, &status, WNOHANG) == child) return status;
        waitForWake(until - now(), &relay);
    }
    kill(child, SIGKILL);
    waitForChild(child, status);
    return status;
}

// The filter's last reads follow at once on the program's end. A process the program left
// behind, still holding the pipe, does not hold the stand-in up for more than a few seconds.
void finishOutput(FilteredOutput& output) {
    double until = now() + 5;
    while (!filteredOutputDone(output) && now() < until)
        waitForWake(until - now());
    stopFilter(output);
}

} // namespace

void catchEndSignals() {
    openWakePipe();
    struct sigaction onEnd {};
    onEnd.sa_handler = noteEnd;
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT})
        sigaction(sig, &onEnd, nullptr);
}

bool endRequested() {
    return endSignal != 0;
}

RunOutcome runProtocol(const ProtocolRun& run, SerialLine& line, Relay& relay) {
    RunOutcome outcome;
    int script = -1;
    if (usesKermit(run.kind) && !isGkermit(run.args[0])) {
        script = scriptPipe(kermitScript(run.kind, run.speed, !run.quiet));
        if (script < 0) {
            say(std::string("cannot pass commands to kermit: ") + std::strerror(errno));
            return outcome;
        }
    }
    IgnoredSignals oldSignals = ignoreKeyboardSignals();
    struct sigaction onChild {};
    struct sigaction oldChild {};
    onChild.sa_handler = noteChild;
    onChild.sa_flags = SA_NOCLDSTOP;
    if (!openWakePipe()) say(std::string("cannot make a pipe: ") + std::strerror(errno));
    sigaction(SIGCHLD, &onChild, &oldChild);

    ResumeTap tap;
    if (run.resumeArea != nullptr) {
        tap.area = run.resumeArea;
        relay.seen = seeResumeBytes;
        relay.seenContext = &tap;
    }
    const pid_t standin = getpid();
    // C-Kermit shows names on standard output, lrzsz on standard error.
    FilteredOutput output = filterOutput(usesKermit(run.kind));
    pid_t child = fork();
    if (child == 0) startChild(run, script, relay.pty ? -1 : relay.childFd, standin);
    restoreOutput(output);
    if (script >= 0) close(script);
    // The program's end of a socket is the program's alone; a pty's slave is held open here
    // until the program's last bytes are read.
    if (!relay.pty) {
        close(relay.childFd);
        relay.childFd = -1;
    }
    OwnProgress progress;
    if (child < 0) {
        say(std::string("cannot start ") + run.path + ": " + std::strerror(errno));
    } else {
        ProgressWatch watch;
        double started = now();
        double lastProgress = now();
        double nextSample = now() + 1;
        int status = 0;
        // The program's end is looked for when SIGCHLD (or any signal) or the next second
        // wakes the loop, not on every piece relayed: a system call less for each.
        bool look = true;
        for (;;) {
            if (look && waitpid(child, &status, WNOHANG) == child) break;
            if (endRequested()) {
                status = endProgram(child, relay);
                break;
            }
            if (now() >= nextSample) {
                nextSample = now() + 1;
                ProgressSample taken = sample(relay, run);
                if (sampleShowsProgress(watch, taken, isSend(run.kind))) lastProgress = now();
                if (run.ownProgress) showProgress(progress, taken, run, now() - started);
                if (run.stallSeconds > 0 && now() - lastProgress >= run.stallSeconds) {
                    say("no progress on port " + std::to_string(line.port) + " for " +
                        std::to_string(run.stallSeconds) + " seconds: transfer cancelled");
                    status = endProgram(child, relay);
                    closeRelay(relay);
                    line.outgoing.clear();
                    writeToLine(line, cancelBytes(run.kind));
                    outcome.stalled = true;
                    break;
                }
            }
            look = waitForWake(nextSample - now(), &relay) || now() >= nextSample;
        }
        outcome.status = exitCode(status);
    }
    // The program's last bytes (ZMODEM's "OO", the acknowledgement of YMODEM's last
    // header) reach the line before its end ends the transfer.
    finishRelay(relay);
    closeRelay(relay);
    outcome.fromLine = static_cast<std::int64_t>(relay.fromLine);
    relay.seen = nullptr;
    finishOutput(output);
    endOwnProgress(progress);
    restoreKeyboardSignals(oldSignals);
    sigaction(SIGCHLD, &oldChild, nullptr);
    return outcome;
}
