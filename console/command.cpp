#include "console/command.h"

#include "console/display.h"
#include "console/failure.h"
#include "console/signals.h"
#include "console/terminal.h"
#include "posix/child.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__APPLE__)
#include <climits>
#include <mach-o/dyld.h>
#elif defined(__FreeBSD__) || defined(__DragonFly__)
#include <sys/sysctl.h>
#include <sys/types.h>
#endif

// Weak, so that it is read through the GOT: a plain reference in a PIE makes the loader copy
// libc's variable into this program's data at every start, a page written for nothing.
extern char** environ __attribute__((weak));

namespace {

std::string readLink(const char* link) {
    std::string target(256, '\0');
    for (;;) {
        ssize_t n = readlink(link, target.data(), target.size());
        if (n < 0) return {};
        if (static_cast<std::size_t>(n) < target.size()) {
            target.resize(static_cast<std::size_t>(n));
            return target;
        }
        target.resize(target.size() * 2);
    }
}

// The file this program runs from, or "" where the system can't tell.
std::string executableFile() {
#if defined(__linux__)
    return readLink("/proc/self/exe");
#elif defined(__NetBSD__)
    return readLink("/proc/curproc/exe");
#elif defined(__APPLE__)
    std::uint32_t size = 0;
    _NSGetExecutablePath(nullptr, &size);
    std::string path(size, '\0');
    if (_NSGetExecutablePath(path.data(), &size) != 0) return {};
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string{};
#elif defined(__FreeBSD__) || defined(__DragonFly__)
    int mib[4] = {CTL_KERN, KERN_PROC, KERN_PROC_PATHNAME, -1};
    std::size_t size = 0;
    if (sysctl(mib, 4, nullptr, &size, nullptr, 0) != 0) return {};
    std::string path(size, '\0');
    if (sysctl(mib, 4, path.data(), &size, nullptr, 0) != 0) return {};
    path.resize(path.find('\0') == std::string::npos ? path.size() : path.find('\0'));
    return path;
#else
    return {};
#endif
}

// Starts the interpreter with the keyboard signals at their defaults and nothing blocked;
// 0 or the error number.
int spawnInterpreter(const std::string& interpreter, const std::string& text, pid_t& child) {
    posix_spawnattr_t attributes;
    if (int error = posix_spawnattr_init(&attributes)) return error;
    sigset_t defaults, mask;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGQUIT);
    sigaddset(&defaults, SIGPIPE); // ignored by kestra, not by the programs it starts
    sigemptyset(&mask);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &mask);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    std::string switchC = "/C";
    std::string argument0 = interpreter, argument2 = text;
    char* argv[] = {argument0.data(), switchC.data(), argument2.data(), nullptr};
    int error = posix_spawn(&child, interpreter.c_str(), nullptr, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    return error;
}

// How the last command ended, as waitpid tells it; -1 when it could not be started.
int lastCommandStatus = 0;

// A scripted run (input from a file or a pipe) has no one to press a key: the transfer
// programs are told not to wait for one, unless the user said otherwise.
void markScriptedRun() {
    if (!keyboardIsTerminal() && std::getenv("KESTRA_PAUSE") == nullptr)
        setenv("KESTRA_PAUSE", "never", 1);
}

} // namespace

std::string interpreterPath() {
    const char* comspec = std::getenv("COMSPEC");
    if (comspec != nullptr && *comspec != '\0') return comspec;
    std::string self = executableFile();
    std::size_t slash = self.rfind('/');
    if (slash != std::string::npos) {
        std::string beside = self.substr(0, slash + 1) + "kcmd";
        if (access(beside.c_str(), X_OK) == 0) return beside;
    }
    return KESTRA_INSTALL_KCMD;
}

void runCommand(std::string_view text, Where where) {
    if (text.size() > kCommandLimit)
        failureStop(Failure::IllegalFunctionCall,
                    "the command line is " + std::to_string(text.size()) + " bytes; at most " +
                        std::to_string(kCommandLimit) + " fit",
                    where);
    const std::string interpreter = interpreterPath();
    suspendTerminal();
    IgnoredSignals previous = ignoreKeyboardSignals();
    // No signal comes between the start of the child and kestra knowing of it.
    sigset_t all, before;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &before);
    pid_t child = 0;
    markScriptedRun();
    int error = spawnInterpreter(interpreter, std::string(text), child);
    if (error == 0) setRunningChild(child);
    sigprocmask(SIG_SETMASK, &before, nullptr);
    lastCommandStatus = -1;
    if (error == 0) {
        // Waited for without reaping first, so that its number stays its own until
        // kestra has forgotten it.
        siginfo_t info{};
        while (waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT) < 0 &&
               errno == EINTR) {
        }
        sigprocmask(SIG_BLOCK, &all, nullptr);
        setRunningChild(0);
        sigprocmask(SIG_SETMASK, &before, nullptr);
        int status = 0;
        waitForChild(child, status);
        lastCommandStatus = status;
    }
    restoreKeyboardSignals(previous);
    resumeTerminal();
    // The program may have left colours of its own; what kestra writes next (a prompt,
    // a failure report) is in its own colours.
    const Colours colours = currentColours();
    writeOut(sgrForColours(colours.foreground, colours.background));
    if (error != 0) {
        const std::string detail = "the command interpreter " + interpreter +
                                   " could not be started: " + std::strerror(error);
        if (error == ENOMEM || error == EAGAIN) failureStop(Failure::OutOfMemory, detail, where);
        failureStop(Failure::IllegalFunctionCall, detail, where);
    }
}

void runTransferCommand(std::string_view text, Where where) {
    runCommand(text, where);
    if (!WIFEXITED(lastCommandStatus) || WEXITSTATUS(lastCommandStatus) != 0) noteTransferFailed();
}
