// The processes a terminal test starts, looked at from outside as a user's tools
// would: found through /proc, signalled with kill(), their terminal's mode read
// through the terminal itself.
#pragma once
#include "fixtures.h"

#include <cerrno>
#include <chrono>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace processes {

inline std::string readLink(const std::string& link) {
    char target[4096];
    ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
    return n < 0 ? std::string{} : std::string(target, static_cast<std::size_t>(n));
}

// The parent of a process, from /proc/PID/stat ("PID (COMM) STATE PPID ...").
// Read with plain read(2): a process that ends meanwhile makes the read fail (ESRCH),
// which a stream would throw for.
inline pid_t parentOf(pid_t pid) {
    std::string stat;
    int fd = open(("/proc/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    char buffer[1024];
    ssize_t n = read(fd, buffer, sizeof buffer);
    close(fd);
    if (n <= 0) return -1;
    stat.assign(buffer, static_cast<std::size_t>(n));
    std::size_t close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream rest(stat.substr(close + 1));
    char state = 0;
    pid_t parent = -1;
    rest >> state >> parent;
    return state == 'Z' ? -1 : parent;
}

// A living process whose program file's name is `program` (after its exec) and that
// `wanted` accepts.
template <typename Wanted>
std::optional<pid_t> findProcess(const std::string& program, Wanted wanted) {
    DIR* proc = opendir("/proc");
    if (!proc) return std::nullopt;
    std::optional<pid_t> found;
    while (dirent* entry = readdir(proc)) {
        char* end = nullptr;
        long pid = std::strtol(entry->d_name, &end, 10);
        if (*end != '\0' || pid <= 0 || !wanted(static_cast<pid_t>(pid))) continue;
        std::string exe = readLink("/proc/" + std::string(entry->d_name) + "/exe");
        if (exe == program || exe.ends_with("/" + program)) {
            found = static_cast<pid_t>(pid);
            break;
        }
    }
    closedir(proc);
    return found;
}

// A living child of `parent` running `program`.
inline std::optional<pid_t> findChild(pid_t parent, const std::string& program) {
    return findProcess(program, [parent](pid_t pid) { return parentOf(pid) == parent; });
}

// Waits (generously) for such a child to appear.
inline std::optional<pid_t> waitForChild(pid_t parent, const std::string& program) {
    auto deadline = std::chrono::steady_clock::now() + kDefaultTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (auto pid = findChild(parent, program)) return pid;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
}

// A living process running `program` that descends from `ancestor` by a few generations:
// kestra started by a shell that a Term runs, for example.
inline std::optional<pid_t> findDescendant(pid_t ancestor, const std::string& program) {
    return findProcess(program, [ancestor](pid_t pid) {
        pid_t up = parentOf(pid);
        for (int generation = 0; generation < 4 && up > 0 && up != ancestor; ++generation)
            up = parentOf(up);
        return up == ancestor;
    });
}

// The kestra that a shell run by a Term of this test started.
inline std::optional<pid_t> kestraUnderShell() {
    auto deadline = std::chrono::steady_clock::now() + kDefaultTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (auto pid = findDescendant(getpid(), "kestra")) return pid;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
}

// The kestra that a Term of this test runs.
inline std::optional<pid_t> kestraPid() {
    return waitForChild(getpid(), "kestra");
}

inline bool waitForFile(const std::string& path) {
    auto deadline = std::chrono::steady_clock::now() + kDefaultTimeout;
    struct stat st;
    while (std::chrono::steady_clock::now() < deadline) {
        if (stat(path.c_str(), &st) == 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// The mode of the terminal a process has as its standard input, now.
inline std::optional<termios> terminalModeOf(pid_t pid) {
    std::string tty = readLink("/proc/" + std::to_string(pid) + "/fd/0");
    int fd = open(tty.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    termios mode{};
    bool ok = tcgetattr(fd, &mode) == 0;
    close(fd);
    return ok ? std::optional<termios>(mode) : std::nullopt;
}

inline bool isRaw(const termios& mode) {
    return (mode.c_lflag & (ICANON | ECHO | ISIG)) == 0 && (mode.c_iflag & ICRNL) == 0 &&
           (mode.c_oflag & OPOST) == 0;
}

// A shell script in the scratch directory, executable.
inline std::string writeScript(const Scratch& dir, const std::string& name,
                               const std::string& body) {
    std::string path = dir.file(name);
    writeFile(path, "#!/bin/sh\n" + body);
    chmod(path.c_str(), 0755);
    return path;
}

} // namespace processes
