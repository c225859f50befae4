// bench-driver: runs one program in a fresh 80x25 pseudo-terminal and measures it.
//
//   bench-driver screen [--marker M] [--key K] [--idle S] [--quiet MS] [--dump FILE]
//                       [--dump-answer FILE] -- PROGRAM ARGS...
//     start to first screen, key to the next output and the CPU it took, idle CPU, page
//     faults, peak memory
//   bench-driver transfer --marker M --stamp FILE [--step SEND WAIT]... --go SEND -- PROGRAM...
//     time from the write of SEND to the time the stand-in wrote into FILE, and the peak
//     memory of the stand-in's parent and grandparent (kcmd and kestra) that it recorded
//   bench-driver direct --stamp FILE -- PROGRAM ARGS...
//     time from the spawn of PROGRAM to the time it wrote into FILE
//
// Prints one line of name=value pairs (nanoseconds, KiB); exit status 1 when a wait timed out
// or a marker never came. Texts given on the command line take \r \n \e \xHH \\ escapes.
//
// A screen is "visible" when its marker has arrived and the output has then stayed quiet for
// the quiet period: the time reported is that of the last byte before the silence.
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace {

using Nanos = std::int64_t;

Nanos now() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return Nanos{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}

[[noreturn]] void die(const std::string& why) {
    std::fprintf(stderr, "bench-driver: %s\n", why.c_str());
    std::exit(2);
}

std::string unescape(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        char c = text[++i];
        switch (c) {
        case 'r': out += '\r'; break;
        case 'n': out += '\n'; break;
        case 'e': out += '\x1b'; break;
        case 'x':
            out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
            i += 2;
            break;
        default: out += c;
        }
    }
    return out;
}

struct Child {
    pid_t pid;
    int master;
};

// The program as session leader with the pty's slave as controlling terminal and stdio.
Child spawnInPty(const std::vector<char*>& argv, Nanos& started) {
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) die("no pseudo-terminal");
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    ioctl(master, TIOCSWINSZ, &size);
    const char* slave = ptsname(master);
    if (slave == nullptr) die("no slave name");

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, slave, O_RDWR, 0);
    posix_spawn_file_actions_adddup2(&actions, 0, 1);
    posix_spawn_file_actions_adddup2(&actions, 0, 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = 0;
    started = now();
    int error = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) die(std::string("cannot start ") + argv[0] + ": " + std::strerror(error));
    return {pid, master};
}

struct Burst {
    bool ok = false;    // the marker came (or none was asked for) and the output went quiet
    Nanos first = 0;    // first byte
    Nanos last = 0;     // last byte before the silence
    Nanos marked = 0;   // the read that completed the marker
    bool ended = false; // the slave side closed
    std::string bytes;
};

// Reads until the marker has come and then nothing more for `quietMs`.
Burst readBurst(int master, std::string_view marker, int quietMs, int timeoutMs) {
    Burst burst;
    const Nanos deadline = now() + Nanos{timeoutMs} * 1'000'000;
    bool marked = marker.empty();
    if (marked) burst.marked = 0;
    char buffer[65536];
    for (;;) {
        const Nanos t = now();
        Nanos wait;
        if (marked && burst.last != 0) {
            wait = burst.last + Nanos{quietMs} * 1'000'000 - t;
            if (wait <= 0) break;
        } else {
            wait = deadline - t;
            if (wait <= 0) return burst;
        }
        pollfd p{master, POLLIN, 0};
        int ready = poll(&p, 1, static_cast<int>((wait + 999'999) / 1'000'000));
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) continue;
        ssize_t n = read(master, buffer, sizeof buffer);
        const Nanos arrived = now();
        if (n <= 0) {
            burst.ended = true;
            break;
        }
        if (burst.first == 0) burst.first = arrived;
        burst.last = arrived;
        const std::size_t from =
            burst.bytes.size() > marker.size() ? burst.bytes.size() - marker.size() : 0;
        burst.bytes.append(buffer, static_cast<std::size_t>(n));
        if (!marked && burst.bytes.find(marker, from) != std::string::npos) {
            marked = true;
            burst.marked = arrived;
        }
    }
    burst.ok = marked && burst.last != 0;
    return burst;
}

// Drains the output for `ms`, returns how many bytes came.
std::size_t drain(int master, int ms) {
    const Nanos deadline = now() + Nanos{ms} * 1'000'000;
    std::size_t total = 0;
    char buffer[65536];
    for (Nanos t = now(); t < deadline; t = now()) {
        pollfd p{master, POLLIN, 0};
        int ready = poll(&p, 1, static_cast<int>((deadline - t + 999'999) / 1'000'000));
        if (ready <= 0) continue;
        ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) {
            usleep(1000);
            continue;
        }
        total += static_cast<std::size_t>(n);
    }
    return total;
}

// Processor time of every thread of the process, in ns (the scheduler's own account).
Nanos cpuTime(pid_t pid) {
    Nanos total = 0;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (dir == nullptr) return -1;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        FILE* f = std::fopen((tasks + "/" + entry->d_name + "/schedstat").c_str(), "r");
        if (f == nullptr) continue;
        long long onCpu = 0;
        if (std::fscanf(f, "%lld", &onCpu) == 1) total += onCpu;
        std::fclose(f);
    }
    closedir(dir);
    return total;
}

// Minor and major page faults of the process so far (fields 10 and 12 of /proc/PID/stat).
long pageFaults(pid_t pid) {
    FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (f == nullptr) return -1;
    char text[1024];
    std::size_t n = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    text[n] = '\0';
    const char* rest = std::strrchr(text, ')'); // the name before it may hold anything
    long v[9];                                  // fields 4 to 12, after the state
    if (rest == nullptr || std::sscanf(rest + 2, "%*c %ld %ld %ld %ld %ld %ld %ld %ld %ld", &v[0],
                                       &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8]) != 9)
        return -1;
    return v[6] + v[8];
}

long statusField(pid_t pid, const char* field) {
    FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
    if (f == nullptr) return -1;
    char line[256];
    long value = -1;
    const std::size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, field, length) == 0 && line[length] == ':')
            value = std::strtol(line + length + 1, nullptr, 10);
    }
    std::fclose(f);
    return value;
}

void writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) die("write to the pseudo-terminal failed");
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Ends the program's whole process group and reaps it; its peak resident set in KiB.
long finish(const Child& child, bool kill) {
    if (kill) ::kill(-child.pid, SIGKILL);
    int status = 0;
    rusage usage{};
    while (wait4(child.pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    close(child.master);
    return usage.ru_maxrss;
}

// Waits for the program to end by itself, draining its output meanwhile.
bool waitForExit(const Child& child, int timeoutMs) {
    const Nanos deadline = now() + Nanos{timeoutMs} * 1'000'000;
    char buffer[65536];
    while (now() < deadline) {
        int status = 0;
        if (waitpid(child.pid, &status, WNOHANG) == child.pid) return true;
        pollfd p{child.master, POLLIN, 0};
        if (poll(&p, 1, 5) > 0 && read(child.master, buffer, sizeof buffer) <= 0) usleep(1000);
    }
    return false;
}

// The stand-in's stamp: its start time, and from FILE.hwm the peak memory of its parent and
// of the parent's parent (KiB, -1 where unknown).
struct Stamp {
    Nanos time = -1;
    long parentHwm = -1, grandparentHwm = -1;
};

Stamp readStamp(const std::string& file) {
    Stamp stamp;
    if (FILE* f = std::fopen(file.c_str(), "r")) {
        long long time = -1;
        if (std::fscanf(f, "%lld", &time) == 1) stamp.time = time;
        std::fclose(f);
    }
    if (FILE* f = std::fopen((file + ".hwm").c_str(), "r")) {
        if (std::fscanf(f, "%ld %ld", &stamp.parentHwm, &stamp.grandparentHwm) != 2)
            stamp.parentHwm = stamp.grandparentHwm = -1;
        std::fclose(f);
    }
    return stamp;
}

void removeStamp(const std::string& file) {
    std::remove(file.c_str());
    std::remove((file + ".hwm").c_str());
}

void dumpTo(const std::string& file, const std::string& bytes) {
    FILE* f = std::fopen(file.c_str(), "wb");
    if (f == nullptr) die("cannot write " + file);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

struct Options {
    std::string mode, marker, key, stamp, go, dump, dumpAnswer;
    std::vector<std::pair<std::string, std::string>> steps;
    int idleSeconds = 0;
    int quietMs = 100;
    int timeoutMs = 10000;
    std::vector<char*> argv;
};

Options parse(int argc, char** argv) {
    Options o;
    if (argc < 2) die("usage: bench-driver screen|transfer|direct [options] -- PROGRAM ARGS...");
    o.mode = argv[1];
    int i = 2;
    auto next = [&]() -> std::string {
        if (i + 1 >= argc) die(std::string("missing value after ") + argv[i]);
        return unescape(argv[++i]);
    };
    for (; i < argc; ++i) {
        std::string_view a = argv[i];
        if (a == "--") {
            ++i;
            break;
        }
        if (a == "--marker")
            o.marker = next();
        else if (a == "--key")
            o.key = next();
        else if (a == "--stamp")
            o.stamp = next();
        else if (a == "--go")
            o.go = next();
        else if (a == "--dump")
            o.dump = next();
        else if (a == "--dump-answer")
            o.dumpAnswer = next();
        else if (a == "--idle")
            o.idleSeconds = std::stoi(next());
        else if (a == "--quiet")
            o.quietMs = std::stoi(next());
        else if (a == "--step") {
            std::string send = next();
            o.steps.emplace_back(send, next());
        } else
            die("unknown option " + std::string(a));
    }
    for (; i < argc; ++i)
        o.argv.push_back(argv[i]);
    if (o.argv.empty()) die("no program named");
    o.argv.push_back(nullptr);
    return o;
}

int screen(const Options& o) {
    Nanos started = 0;
    Child child = spawnInPty(o.argv, started);
    Burst first = readBurst(child.master, o.marker, o.quietMs, o.timeoutMs);
    if (!first.ok) {
        finish(child, true);
        std::printf("ok=0 stage=first-screen bytes=%zu\n", first.bytes.size());
        std::fwrite(first.bytes.data(), 1, first.bytes.size(), stderr);
        return 1;
    }
    std::printf("ok=1 start_ns=%lld marker_ns=%lld screen_bytes=%zu start_faults=%ld",
                static_cast<long long>(first.last - started),
                static_cast<long long>(first.marked - started), first.bytes.size(),
                pageFaults(child.pid));
    if (!o.dump.empty()) dumpTo(o.dump, first.bytes);
    if (o.idleSeconds > 0) {
        const Nanos cpuBefore = cpuTime(child.pid), t0 = now();
        const std::size_t output = drain(child.master, o.idleSeconds * 1000);
        const Nanos cpuAfter = cpuTime(child.pid), t1 = now();
        std::printf(" idle_cpu_ns=%lld idle_wall_ns=%lld idle_output_bytes=%zu",
                    static_cast<long long>(cpuAfter - cpuBefore), static_cast<long long>(t1 - t0),
                    output);
    }
    if (!o.key.empty()) {
        const long faultsBefore = pageFaults(child.pid);
        const Nanos cpuBefore = cpuTime(child.pid);
        const Nanos pressed = now();
        writeAll(child.master, o.key);
        Burst answer = readBurst(child.master, "", o.quietMs, o.timeoutMs);
        if (answer.first == 0) {
            finish(child, true);
            std::printf(" ok=0 stage=key\n");
            return 1;
        }
        if (!o.dumpAnswer.empty()) dumpTo(o.dumpAnswer, answer.bytes);
        std::printf(" key_first_ns=%lld key_done_ns=%lld key_bytes=%zu key_faults=%ld",
                    static_cast<long long>(answer.first - pressed),
                    static_cast<long long>(answer.last - pressed), answer.bytes.size(),
                    pageFaults(child.pid) - faultsBefore);
        std::printf(" key_cpu_ns=%lld", static_cast<long long>(cpuTime(child.pid) - cpuBefore));
    }
    const long hwm = statusField(child.pid, "VmHWM");
    const long maxrss = finish(child, true);
    std::printf(" vmhwm_kb=%ld maxrss_kb=%ld\n", hwm, maxrss);
    return 0;
}

int transfer(const Options& o) {
    removeStamp(o.stamp);
    Nanos started = 0;
    Child child = spawnInPty(o.argv, started);
    Burst first = readBurst(child.master, o.marker, o.quietMs, o.timeoutMs);
    if (!first.ok) {
        finish(child, true);
        std::printf("ok=0 stage=first-screen\n");
        return 1;
    }
    for (const auto& [send, wait] : o.steps) {
        writeAll(child.master, send);
        if (!readBurst(child.master, wait, o.quietMs, o.timeoutMs).ok) {
            finish(child, true);
            std::printf("ok=0 stage=step-%s\n", wait.c_str());
            return 1;
        }
    }
    const Nanos pressed = now();
    writeAll(child.master, o.go);
    const bool ended = waitForExit(child, o.timeoutMs);
    finish(child, !ended);
    const Stamp stamp = readStamp(o.stamp);
    if (!ended || stamp.time < 0) {
        std::printf("ok=0 stage=transfer ended=%d\n", ended);
        return 1;
    }
    std::printf("ok=1 transfer_ns=%lld parent_vmhwm_kb=%ld grandparent_vmhwm_kb=%ld\n",
                static_cast<long long>(stamp.time - pressed), stamp.parentHwm,
                stamp.grandparentHwm);
    return 0;
}

int direct(const Options& o) {
    removeStamp(o.stamp);
    Nanos started = 0;
    Child child = spawnInPty(o.argv, started);
    const bool ended = waitForExit(child, o.timeoutMs);
    finish(child, !ended);
    const Stamp stamp = readStamp(o.stamp);
    if (!ended || stamp.time < 0) {
        std::printf("ok=0 stage=direct\n");
        return 1;
    }
    std::printf("ok=1 transfer_ns=%lld\n", static_cast<long long>(stamp.time - started));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const Options o = parse(argc, argv);
    if (o.mode == "screen") return screen(o);
    if (o.mode == "transfer") return transfer(o);
    if (o.mode == "direct") return direct(o);
    die("unknown mode " + o.mode);
}
