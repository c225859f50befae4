#include "kcmd/builtins.h"

#include "dos/names.h"
#include "kcmd/output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace {

constexpr std::size_t kChunk = 64 * 1024;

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

// Copies `in` to `out` (named `from` and `to` in reports); false after a failure.
bool copyStream(int in, int out, const std::string& from, const std::string& to) {
    char buffer[kChunk];
    while (true) {
        ssize_t n = read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            complain("Cannot read " + from + ": " + reason());
            return false;
        }
        if (n == 0) return true;
        if (!writeAll(out, std::string_view(buffer, static_cast<std::size_t>(n)))) {
            complain("Cannot write " + to + ": " + reason());
            return false;
        }
    }
}

// One file to one file, overwriting `to`; the file is never truncated when
// `to` turns out to be `from` under another name.
bool copyFile(const std::string& from, const std::string& to) {
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        complain("Cannot open " + from + ": " + reason());
        return false;
    }
    struct stat source, target;
    fstat(in, &source);
    if (stat(to.c_str(), &target) == 0 && sameFile(source, target)) {
        complain("File cannot be copied onto itself");
        close(in);
        return false;
    }
    mode_t permissions = source.st_mode & 0777;
    int out = open(to.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, permissions);
    if (out < 0) {
        complain("Cannot create " + to + ": " + reason());
        close(in);
        return false;
    }
    bool ok = fstat(out, &target) == 0 && !sameFile(source, target);
    if (!ok) complain("File cannot be copied onto itself");
    if (ok && (ftruncate(out, 0) != 0 || fchmod(out, permissions) != 0)) {
        complain("Cannot write " + to + ": " + reason());
        ok = false;
    }
    ok = ok && copyStream(in, out, from, to);
    close(in);
    if (close(out) != 0 && ok) {
        complain("Cannot write " + to + ": " + reason());
        ok = false;
    }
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
