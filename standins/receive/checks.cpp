#include "standins/receive/checks.h"

#include "dos/names.h"
#include "posix/paths.h"
#include "standins/report/message.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One open and one fstat tell whether the file exists, can be read and is a regular file,
// and give its size for the summary and the progress. O_NONBLOCK keeps a FIFO from holding
// the check up. The errno of the call that failed; 0 when both worked.
int lookAt(const std::string& name, struct stat& st) {
    int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno;
    int error = fstat(fd, &st) == 0 ? 0 : errno;
    close(fd);
    return error;
}

// Says what is wrong when the file looked at is not a readable regular file.
bool sendable(const std::string& name, int error, const struct stat& st, std::int64_t& bytes) {
    bytes = -1;
    if (error == EACCES || error == EPERM) {
        say(name + " cannot be read: " + std::strerror(error));
        return false;
    }
    if (error != 0) {
        say(name + ": " + std::strerror(error));
        return false;
    }
    bytes = static_cast<std::int64_t>(st.st_size);
    if (S_ISDIR(st.st_mode)) {
        say(name + " is a directory, not a file");
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        say(name + " is not a regular file");
        return false;
    }
    return true;
}

} // namespace

bool expandSendNames(const std::vector<std::string>& names, std::vector<std::string>& files,
                     std::vector<std::int64_t>& sizes) {
    bool good = true;
    auto check = [&](const std::string& file, int error, const struct stat& st) {
        std::int64_t bytes = -1;
        if (!sendable(file, error, st, bytes)) good = false;
        files.push_back(file);
        sizes.push_back(bytes);
    };
    for (const std::string& name : names) {
        // Names are read as kcmd reads them: either separator, letters without case
        // where the name as written is missing, wildcards in the last component.
        if (hasWildcards(splitName(name).last)) {
            std::vector<std::string> found = matchFiles(name).paths;
            std::sort(found.begin(), found.end());
            if (found.empty()) {
                say("no file matches " + name);
                good = false;
            }
            for (const std::string& file : found) {
                struct stat st {};
                check(file, lookAt(file, st), st);
            }
            continue;
        }
        // The name as written is opened first; only a missing one is looked for without case.
        std::string file = posixSeparators(name);
        struct stat st {};
        int error = lookAt(file, st);
        if (error == ENOENT || error == ENOTDIR) {
            std::string resolved = resolveName(name).path;
            if (resolved != file) {
                file = resolved;
                error = lookAt(file, st);
            }
        }
        check(file, error, st);
    }
    return good;
}

bool checkReceiveDir(const std::string& dir) {
    std::string path = dirPath(dir);
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT)
            say("the receive directory " + path + " does not exist");
        else
            say("the receive directory " + path + " cannot be used: " + std::strerror(errno));
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        say(path + " is not a directory");
        return false;
    }
    if (access(path.c_str(), W_OK | X_OK) != 0) {
        say("the receive directory " + path + " is not writable: " + std::strerror(errno));
        return false;
    }
    return true;
}

void receiveTarget(const std::string& text, std::string& dir, std::string& asName) {
    asName.clear();
    std::string name = text;
    bool separatorAtEnd = false;
    while (name.size() > 1 && (name.back() == '/' || name.back() == '\\')) {
        name.pop_back();
        separatorAtEnd = true;
    }
    if (name.empty() || separatorAtEnd || isDirectory(name)) {
        dir = name;
        return;
    }
    std::size_t slash = name.rfind('/');
    dir = slash == std::string::npos ? "" : name.substr(0, slash == 0 ? 1 : slash);
    asName = name.substr(slash == std::string::npos ? 0 : slash + 1);
}
