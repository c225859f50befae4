// DOS names on a POSIX file system: "\" and "/" both separate, letters are
// matched without case when the name as written does not exist, "*" and "?"
// are wildcards in the last component, and names starting with "." are hidden.
#pragma once
#include <string>
#include <string_view>
#include <vector>

// Pure: "*" and "?" against one name, ASCII letters without case; "*.*" matches
// every name; a hidden name (leading ".") never matches a wildcard pattern.
bool wildcardMatch(std::string_view pattern, std::string_view name);

bool hasWildcards(std::string_view name);

// Pure: equal when ASCII letters are compared without case; other bytes exactly.
bool equalsIgnoringCase(std::string_view a, std::string_view b);

// Pure: "\" turned into "/".
std::string posixSeparators(std::string_view dosName);

// The existing path a DOS name refers to, found component by component (an exact
// match wins over a case-blind one). When some component does not exist, the
// result is the name with "/" separators, and `exists` is false.
struct ResolvedName {
    std::string path;
    bool exists;
};
ResolvedName resolveName(std::string_view dosName);

// Directory part and last component of a DOS name ("" directory: the current one).
struct SplitName {
    std::string directory;
    std::string last;
};
SplitName splitName(std::string_view dosName);

// Regular files in the pattern's directory whose names match its last component,
// in directory order. `directoryFound` false when the directory part names none.
struct Matches {
    std::vector<std::string> paths;
    bool directoryFound;
};
Matches matchFiles(std::string_view pattern);
