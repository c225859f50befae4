#include "standins/files.h"

#include "standins/message.h"
#include "standins/wildcard.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isDirectory(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// One open and one fstat: the file exists, can be read and is a regular file. O_NONBLOCK
// keeps a FIFO from holding the check up.
bool checkSendFile(const std::string& name) {
    int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        int error = errno;
        if (error == EACCES || error == EPERM)
            say(name + " cannot be read: " + std::strerror(error));
        else
            say(name + ": " + std::strerror(error));
        return false;
    }
    struct stat st {};
    bool good = fstat(fd, &st) == 0;
    int error = errno;
    close(fd);
    if (!good) {
        say(name + ": " + std::strerror(error));
    } else if (S_ISDIR(st.st_mode)) {
        say(name + " is a directory, not a file");
        good = false;
    } else if (!S_ISREG(st.st_mode)) {
        say(name + " is not a regular file");
        good = false;
    }
    return good;
}

// The regular files in the directory part of pattern that its last component matches.
std::vector<std::string> matches(const std::string& pattern) {
    std::size_t slash = pattern.rfind('/');
    std::string dir = slash == std::string::npos ? "" : pattern.substr(0, slash + 1);
    std::string last = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
    std::vector<std::string> found;
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (d == nullptr) return found;
    while (dirent* entry = readdir(d)) {
        std::string name = entry->d_name;
        if (!wildcardMatch(last, name)) continue;
        // The entry's type saves a stat a name; links and file systems that leave it out
        // need one.
        struct stat st {};
        bool regular = entry->d_type == DT_REG;
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN)
            regular = stat((dir + name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
        if (regular) found.push_back(dir + name);
    }
    closedir(d);
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace

std::string findProgram(const std::vector<std::string>& names) {
    const char* path = std::getenv("PATH");
    std::string entries = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    for (const std::string& name : names) {
        std::size_t start = 0;
        while (start <= entries.size()) {
            std::size_t end = entries.find(':', start);
            if (end == std::string::npos) end = entries.size();
            std::string dir = entries.substr(start, end - start);
            std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
            struct stat st {};
            if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
                access(candidate.c_str(), X_OK) == 0)
                return candidate;
            start = end + 1;
        }
    }
    return "";
}

bool expandSendNames(const std::vector<std::string>& names, std::vector<std::string>& files) {
    bool good = true;
    for (const std::string& name : names) {
        struct stat st {};
        std::size_t slash = name.rfind('/');
        std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
        // A name with * or ? is a pattern unless a file has that very name.
        if (hasWildcard(last) && stat(name.c_str(), &st) != 0) {
            std::vector<std::string> found = matches(name);
            if (found.empty()) {
                say("no file matches " + name);
                good = false;
            }
            for (const std::string& file : found) {
                if (!checkSendFile(file)) good = false;
                files.push_back(file);
            }
            continue;
        }
        if (!checkSendFile(name)) good = false;
        files.push_back(name);
    }
    return good;
}

bool checkReceiveDir(const std::string& dir) {
    std::string path = dir.empty() ? "." : dir;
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
