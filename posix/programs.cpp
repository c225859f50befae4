/*
 * Splits a search path and looks through its directories for a program, the order of directories
 * counting before the order of names.
 */
#include "posix/programs.h"

#include "posix/paths.h"

std::vector<std::string> searchPathEntries(std::string_view pathValue) {
    std::vector<std::string> directories;
    std::size_t start = 0;
    while (true) {
        std::size_t end = pathValue.find(':', start);
        // "a::b" gives "a", "" and "b", and an empty path gives one empty entry; substr cuts the
        // overlong count at the last entry.
        directories.emplace_back(pathValue.substr(start, end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return directories;
}

std::string findProgram(const std::vector<std::string>& directories,
                        const std::vector<std::string>& names) {
    for (const std::string& directory : directories)
        for (const std::string& name : names) {
            std::string path = joinPath(directory, name);
            if (isExecutableFile(path)) return path;
        }
    return "";
}
