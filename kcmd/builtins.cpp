#include "kcmd/builtins.h"

#include "dos/names.h"
#include "kcmd/output.h"
#include "posix/io.h"
#include "posix/paths.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace {

std::string reason() {
    return std::strerror(errno);
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string baseName(const std::string& path) {
    std::size_t cut = path.rfind('/');
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Set by SIGINT, SIGTERM, SIGHUP and SIGQUIT while a file is being copied: the copy
// stops, what it wrote is removed, and the signal then ends kcmd as it would have.
volatile sig_atomic_t stopSignal = 0;

void noteStop(int signal) {
    stopSignal = signal;
}

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

struct HeldSignals {
    struct sigaction previous[4];
};

// No SA_RESTART: a read or write under way returns, so the loop sees the signal.
HeldSignals holdStopSignals() {
    HeldSignals held{};
    struct sigaction note {};
    note.sa_handler = noteStop;
    sigemptyset(&note.sa_mask);
    for (int i = 0; i < 4; ++i) {
        sigaction(kStopSignals[i], nullptr, &held.previous[i]);
        if (held.previous[i].sa_handler != SIG_IGN) sigaction(kStopSignals[i], &note, nullptr);
    }
    return held;
}

void releaseStopSignals(const HeldSignals& held) {
    for (int i = 0; i < 4; ++i)
        sigaction(kStopSignals[i], &held.previous[i], nullptr);
    if (stopSignal != 0) raise(stopSignal);
}

// Copies `in` to `out` (named `from` and `to` in reports); false after a failure.
bool copyStream(int in, int out, const std::string& from, const std::string& to) {
    switch (copyDescriptor(in, out, &stopSignal)) {
    case CopyResult::Done: return true;
    case CopyResult::ReadFailed: complain("Cannot read " + from + ": " + reason()); return false;
    case CopyResult::WriteFailed: complain("Cannot write " + to + ": " + reason()); return false;
    case CopyResult::Stopped: return false;
    }
    return false;
}

// The target of a copy, looked at before it is opened.
enum class Target { Absent, File, Refused };

Target examineTarget(const std::string& to) {
    struct stat link, st;
    if (lstat(to.c_str(), &link) != 0) return Target::Absent;
    if (stat(to.c_str(), &st) != 0) {
        complain("Cannot create " + to + ": it is a symbolic link to nothing");
        return Target::Refused;
    }
    if (!S_ISREG(st.st_mode)) {
        complain("Not a file - " + to);
        return Target::Refused;
    }
    return Target::File;
}

// One file to one file, overwriting `to`; the file is never truncated when
// `to` turns out to be `from` under another name. A copy that does not finish
// leaves no part of itself behind: what it wrote is emptied and removed.
bool copyHeldFile(const std::string& from, const std::string& to) {
    // O_NONBLOCK: a FIFO or a device must not hold the copy up; only regular files
    // are copied, and for them the flag changes nothing.
    int in = open(from.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (in < 0) {
        complain("Cannot open " + from + ": " + reason());
        return false;
    }
    struct stat source, target;
    if (fstat(in, &source) != 0 || !S_ISREG(source.st_mode)) {
        complain("Not a file - " + from);
        close(in);
        return false;
    }
    if (stat(to.c_str(), &target) == 0 && sameFile(source, target)) {
        complain("File cannot be copied onto itself");
        close(in);
        return false;
    }
    Target found = examineTarget(to);
    if (found == Target::Refused) {
        close(in);
        return false;
    }
    // A new file is made with O_EXCL, so never through a link.
    mode_t permissions = source.st_mode & 0777;
    int flags =
        O_WRONLY | O_NONBLOCK | O_CLOEXEC | (found == Target::Absent ? O_CREAT | O_EXCL : 0);
    int out = open(to.c_str(), flags, permissions);
    if (out < 0) {
        complain("Cannot create " + to + ": " + reason());
        close(in);
        return false;
    }
    bool ok = fstat(out, &target) == 0 && S_ISREG(target.st_mode);
    if (!ok) complain("Not a file - " + to);
    if (ok && sameFile(source, target)) {
        complain("File cannot be copied onto itself");
        close(in);
        close(out);
        return false;
    }
    // The name that is removed when the copy fails: the file itself, not a link to it.
    std::string written = to;
    if (found == Target::File) {
        char* real = realpath(to.c_str(), nullptr);
        if (real != nullptr) written = real;
        std::free(real);
    }
    // From here on the target is no longer what it was (or is new): a failure removes it.
    bool changed = ok && (found == Target::Absent || ftruncate(out, 0) == 0);
    if (ok && (!changed || fchmod(out, permissions) != 0)) {
        complain("Cannot write " + to + ": " + reason());
        ok = false;
    }
    ok = ok && copyStream(in, out, from, to);
    close(in);
    if (!ok && changed && ftruncate(out, 0) == 0) unlink(written.c_str());
    if (close(out) != 0 && ok) {
        complain("Cannot write " + to + ": " + reason());
        ok = false;
        if (truncate(written.c_str(), 0) == 0) unlink(written.c_str());
    }
    return ok;
}

bool copyFile(const std::string& from, const std::string& to) {
    HeldSignals held = holdStopSignals();
    bool ok = copyHeldFile(from, to);
    releaseStopSignals(held);
    return ok;
}

bool endsWithSeparator(std::string_view name) {
    return !name.empty() && (name.back() == '/' || name.back() == '\\');
}

// The files a COPY source stands for; empty after a failure reported here.
std::vector<std::string> copySources(const std::string& source) {
    if (hasWildcards(splitName(source).last)) {
        Matches matches = matchFiles(source);
        if (!matches.directoryFound)
            complain("Path not found - " + source);
        else if (matches.paths.empty())
            complain("File not found - " + source);
        return matches.paths;
    }
    ResolvedName file = resolveName(source);
    if (!file.exists) {
        complain("File not found - " + source);
        return {};
    }
    if (!isRegularFile(file.path)) {
        complain("Not a file - " + source);
        return {};
    }
    return {file.path};
}

} // namespace

Builtin findBuiltin(std::string_view word) {
    if (equalsIgnoringCase(word, "TYPE")) return typeCommand;
    if (equalsIgnoringCase(word, "COPY")) return copyCommand;
    if (equalsIgnoringCase(word, "CLS")) return clsCommand;
    return nullptr;
}

int typeCommand(const Arguments& arguments) {
    if (arguments.size() != 1) {
        complain("TYPE takes one file name");
        return 1;
    }
    const std::string& name = arguments[0];
    ResolvedName file = resolveName(name);
    int in = open(file.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            complain("File not found - " + name);
        else
            complain("Cannot read " + name + ": " + reason());
        return 1;
    }
    bool ok = copyStream(in, STDOUT_FILENO, name, "standard output");
    close(in);
    return ok ? 0 : 1;
}

int copyCommand(const Arguments& arguments) {
    if (arguments.empty() || arguments.size() > 2) {
        complain("COPY takes a source and at most one target");
        return 1;
    }
    const std::string& source = arguments[0];
    const std::string target = arguments.size() == 2 ? arguments[1] : ".";

    std::vector<std::string> sources = copySources(source);
    if (sources.empty()) {
        writeAll(STDOUT_FILENO, copiedReport(0));
        return 1;
    }
    ResolvedName destination = resolveName(target);
    bool intoDirectory = destination.exists && isDirectory(destination.path);
    if (!intoDirectory && endsWithSeparator(target)) {
        complain("Path not found - " + target);
        writeAll(STDOUT_FILENO, copiedReport(0));
        return 1;
    }
    // Joining several files into one, as DOS would, is not offered.
    if (!intoDirectory && hasWildcards(splitName(source).last)) {
        complain("A wildcard set can only be copied into a directory - " + target);
        writeAll(STDOUT_FILENO, copiedReport(0));
        return 1;
    }

    // An existing file of the same name in other letter case is overwritten. The
    // directory is read once for all the names that it does not hold as written.
    std::vector<std::string> targets(sources.size(), destination.path);
    if (intoDirectory) {
        std::vector<std::string> names;
        for (const std::string& from : sources)
            names.push_back(baseName(from));
        std::vector<std::string> entries = findEntries(destination.path, names);
        // Two sources whose names differ only in letter case go to one target, as they
        // would where the directory is case-blind: the later one overwrites.
        std::unordered_map<std::string, std::string> made;
        for (std::size_t i = 0; i < sources.size(); ++i) {
            std::string name = entries[i].empty() ? names[i] : entries[i];
            auto earlier = made.try_emplace(lowerCase(names[i]), name).first;
            targets[i] = joinPath(destination.path, earlier->second);
        }
    }
    int copied = 0;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        if (!copyFile(sources[i], targets[i])) break;
        ++copied;
    }
    writeAll(STDOUT_FILENO, copiedReport(copied));
    return copied == static_cast<int>(sources.size()) ? 0 : 1;
}

int clsCommand(const Arguments&) {
    // ED 2 erases in the current rendition; the cursor goes home first.
    return writeAll(STDOUT_FILENO, "\x1b[H\x1b[2J") ? 0 : 1;
}

std::string copiedReport(int count) {
    char line[64];
    std::snprintf(line, sizeof line, "%9d file(s) copied\n", count);
    return line;
}
