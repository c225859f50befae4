/*
 * Splits a search path into directories and finds a program in them. An earlier directory wins
 * over a closer spelling in a later one; within one, names as written go before other letter
 * cases.
 */
#include "dos/programs.h"

#include "dos/names.h"

std::vector<std::string> searchPathEntries(std::string_view pathValue) {
    std::vector<std::string> directories;
    std::size_t start = 0;
    while (true) {
        std::size_t end = pathValue.find(':', start);
        // For the last entry end is npos, and substr cuts the oversized length to what remains.
        // "a::b" gives "a", "" and "b".
        directories.emplace_back(pathValue.substr(start, end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return directories;
}

std::string findProgram(const std::vector<std::string>& directories,
                        const std::vector<std::string>& names, LetterCase letterCase) {
    for (const std::string& written : directories) {
        std::string directory = written;
        if (letterCase == LetterCase::Ignored && !directory.empty())
            directory = resolveName(directory).path;
        for (const std::string& name : names) {
            std::string path = joinPath(directory, name);
            if (isExecutableFile(path)) return path;
        }
        if (letterCase == LetterCase::Exact) continue;
        std::vector<std::string> entries = findEntries(directory, names);
        for (std::size_t i = 0; i < names.size(); ++i) {
            // An entry equal to its name already failed the exact pass above.
            if (entries[i].empty() || entries[i] == names[i]) continue;
            std::string path = joinPath(directory, entries[i]);
            if (isExecutableFile(path)) return path;
        }
    }
    return "";
}
