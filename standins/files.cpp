/*
 * Checks what a transfer will touch before it starts: files to send are expanded and tested, and a
 * receive argument is split into a directory and a file name. Problems are reported through say,
 * and the two checking functions return false after one. A name given to receiveTarget is only
 * taken apart; whether its directory can be used is left to checkReceiveDir, which reads the empty
 * directory it may yield as the current one.
 */
#include "standins/files.h"

#include "dos/names.h"
#include "standins/message.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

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
    // Saved before close, which may overwrite errno.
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

} // namespace

// Goes on after a bad name so that one run reports them all. Files that failed the check are still
// appended, so the list is fit to use only when the result is true.
bool expandSendNames(const std::vector<std::string>& names, std::vector<std::string>& files) {
    bool good = true;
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
                if (!checkSendFile(file)) good = false;
                files.push_back(file);
            }
            continue;
        }
        std::string file = resolveName(name).path;
        if (!checkSendFile(file)) good = false;
        files.push_back(file);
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
    // Making a new entry in a directory takes both write and search permission.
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
    // Stops at one character, so that "/" stays the root instead of becoming empty.
    while (name.size() > 1 && (name.back() == '/' || name.back() == '\\')) {
        name.pop_back();
        separatorAtEnd = true;
    }
    if (name.empty() || separatorAtEnd || isDirectory(name)) {
        dir = name;
        return;
    }
    std::size_t slash = name.rfind('/');
    // A slash at position 0 is kept as the directory: "/a.txt" gives "/" and "a.txt", "in/a.txt"
    // gives "in" and "a.txt", and a bare "a.txt" leaves dir empty.
    dir = slash == std::string::npos ? "" : name.substr(0, slash == 0 ? 1 : slash);
    asName = name.substr(slash == std::string::npos ? 0 : slash + 1);
}
