// Placeholder implementations, replaced subsystem by subsystem.
#include "console/cp437.h"
#include "console/dos_names.h"

#include <sys/stat.h>

bool wildcardMatch(std::string_view pattern, std::string_view name) { return pattern == name; }
bool hasWildcards(std::string_view name) {
    return name.find_first_of("*?") != std::string_view::npos;
}
std::string posixSeparators(std::string_view dosName) {
    std::string s(dosName);
    for (char& c : s)
        if (c == '\\')
            c = '/';
    return s;
}
ResolvedName resolveName(std::string_view dosName) { return {posixSeparators(dosName), false}; }
SplitName splitName(std::string_view dosName) { return {"", std::string(dosName)}; }
Matches matchFiles(std::string_view pattern) {
    std::string path = posixSeparators(pattern);
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        return {{path}, true};
    return {{}, true};
}

std::string_view cp437ToUtf8(unsigned char) { return "?"; }
int unicodeToCp437(char32_t c) { return c < 128 ? static_cast<int>(c) : -1; }
