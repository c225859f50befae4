/*
 * Builds path strings and asks the system what a path names; a failed stat, as for a missing file,
 * counts as no.
 */
#include "posix/paths.h"

#include <sys/stat.h>
#include <unistd.h>

std::string joinPath(std::string_view directory, std::string_view name) {
    std::string path(directory);
    // "a" and "a/" both give "a/b" for the name "b"; an empty directory must not become "/b".
    if (!path.empty() && path.back() != '/') path += '/';
    path += name;
    return path;
}

std::string dirPath(std::string_view directory) {
    return directory.empty() ? std::string(".") : std::string(directory);
}

bool isRegularFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isDirectory(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isExecutableFile(const std::string& path) {
    return isRegularFile(path) && access(path.c_str(), X_OK) == 0;
}
