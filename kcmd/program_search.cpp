#include "kcmd/program_search.h"

#include "console/dos_names.h"
#include "kcmd/output.h"
#include "kcmd/passed_signals.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

bool isExecutableFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string inDirectory(const std::string& directory, const std::string& name) {
    if (directory.empty()) return name;
    if (directory.back() == '/') return directory + name;
    return directory + "/" + name;
}

} // namespace

std::string signalReport(std::string_view name, int signal) {
    const char* description = strsignal(signal);
    return std::string(name) + ": ended by signal " + std::to_string(signal) + " (" +
           (description != nullptr ? description : "unknown signal") + ")";
}

std::vector<std::string> searchDirectories(std::string_view pathValue) {
    std::vector<std::string> directories{""};
    if (pathValue.empty()) return directories;
    std::size_t start = 0;
    while (true) {
        std::size_t end = pathValue.find(':', start);
        std::string_view entry = pathValue.substr(start, end - start);
        directories.emplace_back(entry);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return directories;
}

std::vector<std::string> candidateNames(std::string_view name) {
    std::string n(name);
    return {n, n + ".com", n + ".exe", n + ".bat"};
}

std::string findProgram(std::string_view name) {
    if (name.empty()) return "";
    if (name.find_first_of("/\\") != std::string_view::npos) {
        ResolvedName file = resolveName(name);
        return file.exists && isExecutableFile(file.path) ? file.path : "";
    }
    const char* path = std::getenv("PATH");
    for (const std::string& directory : searchDirectories(path ? path : "")) {
        for (const std::string& candidate : candidateNames(name)) {
            ResolvedName file = resolveName(inDirectory(directory, candidate));
            if (file.exists && isExecutableFile(file.path)) return file.path;
        }
    }
    return "";
}

int runProgram(const std::string& path, const std::vector<std::string>& words) {
    std::vector<char*> argv;
    for (const std::string& word : words)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);

    // Like a shell, kcmd lets Ctrl+C and Ctrl+\ end the program, not itself;
    // the program gets the dispositions that kcmd was started with.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction oldInt {
    }, oldQuit{};
    sigaction(SIGINT, &ignore, &oldInt);
    sigaction(SIGQUIT, &ignore, &oldQuit);

    // posix_spawn rather than fork: the program starts without a copy of kcmd's
    // address space being made first.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    if (oldInt.sa_handler != SIG_IGN) sigaddset(&defaults, SIGINT);
    if (oldQuit.sa_handler != SIG_IGN) sigaddset(&defaults, SIGQUIT);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    sigset_t unblocked;
    holdEndingSignals(unblocked);
    posix_spawnattr_setsigmask(&attributes, &unblocked);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t child = 0;
    int error = posix_spawn(&child, path.c_str(), nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    passSignalsTo(error == 0 ? child : 0, unblocked);

    int status = 0;
    if (error != 0) {
        complain("Cannot run " + path + ": " + std::strerror(error));
        status = error == ENOENT ? 127 : 126;
    } else {
        int waitStatus = 0;
        pid_t done;
        while ((done = waitpid(child, &waitStatus, 0)) < 0 && errno == EINTR) {
        }
        if (done < 0) {
            complain("Lost track of " + path + ": " + std::strerror(errno));
            status = 126;
        } else if (WIFSIGNALED(waitStatus)) {
            status = 128 + WTERMSIG(waitStatus);
            complain(signalReport(words[0], WTERMSIG(waitStatus)));
        } else {
            status = WEXITSTATUS(waitStatus);
        }
    }
    stopPassingSignals();
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGQUIT, &oldQuit, nullptr);
    return status;
}
