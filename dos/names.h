// DOS names on a POSIX file system: "\" and "/" both separate, letters are
// matched without case when the name as written does not exist, "*" and "?"
// are wildcards in the last component, and names starting with "." are hidden.
// kestra, kcmd and the transfer stand-ins all read names through these rules.
#pragma once
#include <string>
#include <string_view>
#include <vector>

// Pure: "*" and "?" against one name, ASCII letters without case; "*.*" matches
// every name; a hidden name (leading ".") never matches a wildcard pattern. Takes
// time in proportion to the length of the name times that of the pattern.
bool wildcardMatch(std::string_view pattern, std::string_view name);

bool hasWildcards(std::string_view name);

// Pure: the ASCII letter in lower case (upper case); every other byte as it is.
char lowerAscii(char c);
char upperAscii(char c);

// Pure: the text with its ASCII letters in lower case.
std::string lowerCase(std::string_view text);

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

// For each of names, the entry of directory ("": the current one) it stands for: the
// name as written when that exists, else the first entry equal to it without case,
// else "" (also when the directory can't be read). The directory is read at most once,
// not at all when every name exists as written, and in a large one a short name is
// looked up in its other spellings instead (so the cost does not grow with the directory).
std::vector<std::string> findEntries(const std::string& directory,
                                     const std::vector<std::string>& names);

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

// The first executable regular file that one of names stands for, directory by directory
// (each found without letter case), in each directory the names in order; "" when there is
// none. Every name is tried as written first; a directory where none of them is found that
// way is read once, for all of them, comparing letters without case.
std::string findProgramIgnoringCase(const std::vector<std::string>& directories,
                                    const std::vector<std::string>& names);
