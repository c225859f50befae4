/*
 * Runs one external protocol program as a child process and turns its end into a RunOutcome. The
 * child speaks on the serial line through its standard streams, except for C-Kermit, which gets
 * its commands from a pipe filled before the fork. The parent then polls in a single loop: has the
 * child ended, has a signal asked for the end, and, about once a second, do fresh samples show
 * bytes moving. The signal handler shares just one flag with that loop, so holdEndSignals has to
 * run before runProtocol for such a signal to end the transfer in order.
 */
#include "standins/run_protocol.h"

#include "standins/message.h"
#include "standins/own_progress.h"
#include "standins/progress.h"
#include "standins/terminal_filter.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#if defined(__linux__)
#include <sys/prctl.h>
#elif defined(__FreeBSD__)
#include <sys/procctl.h>
#endif
#include <time.h>
#include <unistd.h>

namespace {

// Set by the handler and not cleared again, so one end signal holds for the rest of the process.
volatile sig_atomic_t endSignal = 0;

void noteEnd(int) {
    endSignal = 1;
}

// Monotonic, so that setting the system clock during a transfer neither fires nor delays a
// timeout.
double now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// A signal cuts the sleep short and the remainder is not slept; the polling loops then look at
// their conditions sooner.
void pause(long milliseconds) {
    timespec t{milliseconds / 1000, (milliseconds % 1000) * 1000 * 1000};
    nanosleep(&t, nullptr);
}

bool readWhole(const std::string& path, std::string& text) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buffer[1024];
    ssize_t n = 0;
    text.clear();
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(n));
    close(fd);
    return true;
}

// Where /proc has no io file for the child, haveIo keeps its default and only the receive area can
// show movement.
ProgressSample sample(pid_t child, const ProtocolRun& run) {
    ProgressSample s;
    std::string io;
    if (readWhole("/proc/" + std::to_string(child) + "/io", io))
        s.haveIo = parseProcIo(io, s.readBytes, s.writtenBytes);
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
    // With 1000 bytes to send and 1100 written, 1000 is shown. A total of zero or less leaves the
    // count uncapped.
    if (run.sendBytes > 0 && bytes > run.sendBytes) bytes = run.sendBytes; // packet overhead
    showOwnProgress(progress, bytes, seconds, run.sendBytes);
}

// The pipe from which C-Kermit reads its commands; the whole script fits in its buffer.
int scriptPipe(const std::string& script) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    fcntl(fds[1], F_SETFD, FD_CLOEXEC);
    // Nothing reads the pipe yet, so a script larger than the pipe's buffer would block here for
    // good.
    ssize_t n = write(fds[1], script.data(), script.size());
    // Closed before the fork, so that no process holds a writing end and the reader meets end of
    // file after the script.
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
    // The parent may have died between the fork and the request above, and then no death signal
    // would come.
    if (getppid() != standin) _exit(127); // it is gone already
}

// Runs in the forked child and ends in execv or _exit(127); _exit keeps the parent's buffered
// output and exit handlers from running a second time here.
[[noreturn]] void startChild(const ProtocolRun& run, const SerialLine& line, int script,
                             pid_t standin) {
    // Ignored signals stay ignored across exec, and runProtocol ignores SIGINT and SIGQUIT before
    // it forks.
    for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE})
        signal(sig, SIG_DFL);
    dieWithStandin(standin);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (script >= 0) {
        // dup2 gives a copy without close-on-exec. Onto its own number it would change nothing, so
        // there the flag is cleared by hand.
        if (script != kermitScriptFd) {
            dup2(script, kermitScriptFd);
        } else {
            fcntl(script, F_SETFD, 0);
        }
    } else {
        dup2(line.fd, STDIN_FILENO);
        dup2(line.fd, STDOUT_FILENO);
    }
    if (run.quiet) {
        // C-Kermit opens the line itself; its own terminal must not read or write it.
        int nowhere = open("/dev/null", O_RDWR);
        if (nowhere >= 0) {
            dup2(nowhere, STDERR_FILENO);
            // Without a script, standard input and output are the line itself and must stay.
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
    std::vector<char*> argv;
    for (const std::string& arg : run.args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(run.path.c_str(), argv.data());
    std::fprintf(stderr, "cannot start %s: %s\n", run.path.c_str(), std::strerror(errno));
    _exit(127);
}

// A death by signal is given as 128 plus its number, as shells do: SIGTERM, 15, gives 143.
int exitStatus(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 1;
}

// Ends the program: asked first, forced when it does not go within a few seconds.
int endChild(pid_t child) {
    kill(child, SIGTERM);
    double until = now() + 5;
    int status = 0;
    while (now() < until) {
        if (waitpid(child, &status, WNOHANG) == child) return status;
        pause(50);
    }
    kill(child, SIGKILL);
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

} // namespace

void holdEndSignals() {
    // No SA_RESTART is set, so a signal also interrupts a sleep.
    struct sigaction onEnd {};
    onEnd.sa_handler = noteEnd;
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT})
        sigaction(sig, &onEnd, nullptr);
}

bool endRequested() {
    return endSignal != 0;
}

RunOutcome runProtocol(const ProtocolRun& run, const SerialLine& line) {
    RunOutcome outcome;
    int script = -1;
    if (usesKermit(run.kind) && !isGkermit(run.args[0])) {
        script = scriptPipe(kermitScript(run.kind, run.speed, !run.quiet));
        if (script < 0) {
            say(std::string("cannot pass commands to kermit: ") + std::strerror(errno));
            return outcome;
        }
    }
    struct sigaction ignore {};
    struct sigaction oldInt {};
    struct sigaction oldQuit {};
    ignore.sa_handler = SIG_IGN;
    // The terminal sends these two to the whole foreground group: the child, with default
    // handling, is ended by them, while the parent lives on to collect its status and report. The
    // old actions are put back at the end.
    sigaction(SIGINT, &ignore, &oldInt);
    sigaction(SIGQUIT, &ignore, &oldQuit);

    const pid_t standin = getpid();
    // C-Kermit shows names on standard output, lrzsz on standard error.
    FilteredOutput output = filterOutput(usesKermit(run.kind));
    pid_t child = fork();
    if (child == 0) startChild(run, line, script, standin);
    restoreOutput(output);
    if (script >= 0) close(script);
    if (child < 0) {
        say(std::string("cannot start ") + run.path + ": " + std::strerror(errno));
    } else {
        ProgressWatch watch;
        OwnProgress progress;
        double started = now();
        double lastProgress = now();
        double nextSample = now() + 1;
        int status = 0;
        for (;;) {
            // Asked first in each round, so endChild gets only a child that has not been reaped.
            pid_t done = waitpid(child, &status, WNOHANG);
            if (done == child) break;
            if (endRequested()) {
                status = endChild(child);
                break;
            }
            if (now() >= nextSample) {
                nextSample = now() + 1;
                ProgressSample taken = sample(child, run);
                if (sampleShowsProgress(watch, taken, isSend(run.kind))) lastProgress = now();
                if (run.ownProgress) showProgress(progress, taken, run, now() - started);
                // Zero turns the watch off. With 60, the transfer ends at the first sample taken
                // 60 seconds or more after the last progress.
                if (run.stallSeconds > 0 && now() - lastProgress >= run.stallSeconds) {
                    say("no progress on port " + std::to_string(line.port) + " for " +
                        std::to_string(run.stallSeconds) + " seconds: transfer cancelled");
                    status = endChild(child);
                    // Sent after the child is gone, so that its own output cannot mix with the
                    // cancel bytes.
                    writeToLine(line, cancelBytes(run.kind));
                    outcome.stalled = true;
                    break;
                }
            }
            pause(100);
        }
        endOwnProgress(progress);
        outcome.status = exitStatus(status);
    }
    finishFilteredOutput(output);
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGQUIT, &oldQuit, nullptr);
    return outcome;
}
