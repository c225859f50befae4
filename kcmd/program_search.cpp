/*
 * Turns the first word of a command line into a program path, then spawns that program and waits
 * for it. The lookup builds a list of directories and a list of names and leaves the matching to
 * findProgramIgnoringCase. The run brackets the child with two pairs of signal calls, keyboard
 * signals outermost and ending signals inside, and each pair is undone before runProgram returns.
 */
#include "kcmd/program_search.h"

#include "dos/names.h"
#include "kcmd/output.h"
#include "kcmd/passed_signals.h"
#include "posix/child.h"
#include "posix/paths.h"
#include "posix/programs.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

// strsignal may return null, hence the fallback text.
std::string signalReport(std::string_view name, int signal) {
    const char* description = strsignal(signal);
    return std::string(name) + ": ended by signal " + std::to_string(signal) + " (" +
           (description != nullptr ? description : "unknown signal") + ")";
}

// The leading "" puts the current directory ahead of PATH, so "" gives {""} and "/a:/b" gives "",
// "/a", "/b".
std::vector<std::string> searchDirectories(std::string_view pathValue) {
    std::vector<std::string> directories{""};
    if (pathValue.empty()) return directories;
    for (std::string& entry : searchPathEntries(pathValue))
        directories.push_back(std::move(entry));
    return directories;
}

std::vector<std::string> candidateNames(std::string_view name) {
    std::string n(name);
    return {n, n + ".com", n + ".exe", n + ".bat"};
}

// Either separator, / or \, makes the name a path: it is resolved as it stands, with no PATH
// search and no suffix added.
std::string findCommandProgram(std::string_view name) {
    if (name.empty()) return "";
    if (name.find_first_of("/\\") != std::string_view::npos) {
        ResolvedName file = resolveName(name);
        return file.exists && isExecutableFile(file.path) ? file.path : "";
    }
    const char* path = std::getenv("PATH");
    return findProgramIgnoringCase(searchDirectories(path ? path : ""), candidateNames(name));
}

int runProgram(const std::string& path, const std::vector<std::string>& words) {
    std::vector<char*> argv;
    // The pointers borrow from `words`, which must stay unchanged until the spawn; posix_spawn
    // does not write through them.
    for (const std::string& word : words)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);

    // Like a shell, kcmd lets Ctrl+C and Ctrl+\ end the program, not itself;
    // the program gets the dispositions that kcmd was started with.
    IgnoredSignals old = ignoreKeyboardSignals();

    // posix_spawn rather than fork: the program starts without a copy of kcmd's
    // address space being made first.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    // An ignored signal stays ignored across exec, so a signal kcmd has only just begun to ignore
    // must be reset to default for the program. One ignored from the start is left out and stays
    // ignored.
    if (old.interrupt.sa_handler != SIG_IGN) sigaddset(&defaults, SIGINT);
    if (old.quit.sa_handler != SIG_IGN) sigaddset(&defaults, SIGQUIT);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    sigset_t unblocked;
    // Blocked before the spawn, so that a signal arriving before the child's pid is known stays
    // pending until passSignalsTo can deal with it.
    holdEndingSignals(unblocked);
    // Without this the program would inherit the blocked mask and not see those signals.
    posix_spawnattr_setsigmask(&attributes, &unblocked);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t child = 0;
    int error = posix_spawn(&child, path.c_str(), nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    passSignalsTo(error == 0 ? child : 0, unblocked);

    int status = 0;
    if (error != 0) {
        complain("Cannot run " + path + ": " + std::strerror(error));
        // The shell convention: 127 for a file that is not there, 126 for one that cannot be
        // started.
        status = error == ENOENT ? 127 : 126;
    } else {
        int waitStatus = 0;
        if (!waitForChild(child, waitStatus)) {
            complain("Lost track of " + path + ": " + std::strerror(errno));
            status = 126;
        } else if (WIFSIGNALED(waitStatus)) {
            status = exitCode(waitStatus);
            complain(signalReport(words[0], WTERMSIG(waitStatus)));
        } else {
            status = exitCode(waitStatus);
        }
    }
    stopPassingSignals();
    restoreKeyboardSignals(old);
    return status;
}
