#include "dos/names.h"

#include "posix/paths.h"
#include "posix/programs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace {

bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

bool hidden(std::string_view name) {
    return !name.empty() && name[0] == '.';
}

// Plain "*" and "?" matching. On a mismatch only the last "*" seen takes one more
// character: an earlier "*" never needs to, since the last one can take whatever
// it would have. So each character of the name is tried against at most the whole
// pattern, never against combinations of stars.
bool globMatch(std::string_view pattern, std::string_view name) {
    std::size_t p = 0, n = 0;
    std::size_t starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && pattern[p] == '?') {
            ++p; // one character, all the bytes of a UTF-8 one
            do
                ++n;
            while (n < name.size() && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80);
        } else if (p < pattern.size() && lowerAscii(pattern[p]) == lowerAscii(name[n])) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

bool entryExists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// Counted no further: looking up this many spellings never pays.
constexpr std::size_t kManySpellings = std::size_t{1} << 20;
constexpr std::size_t kDirectoryBytesASpelling = 64;

// The spellings that equal name without case: each ASCII letter in either case.
std::size_t spellingCount(std::string_view name) {
    std::size_t letters = 0;
    for (char c : name)
        if (lowerAscii(c) != upperAscii(c)) ++letters;
    return letters >= 20 ? kManySpellings : std::size_t{1} << letters;
}

// The entries of the directory open as fd that spell lower (a name in lower case) in some
// letter case, looked up one spelling at a time; the search stops at `enough` found.
std::vector<std::string> presentSpellings(int fd, const std::string& lower, std::size_t enough) {
    std::vector<std::size_t> letters;
    for (std::size_t i = 0; i < lower.size(); ++i)
        if (lowerAscii(lower[i]) != upperAscii(lower[i])) letters.push_back(i);
    std::vector<std::string> present;
    std::string spelling = lower;
    for (std::size_t mask = 0; mask < (std::size_t{1} << letters.size()); ++mask) {
        for (std::size_t bit = 0; bit < letters.size(); ++bit) {
            char c = lower[letters[bit]];
            spelling[letters[bit]] = (mask >> bit & 1) != 0 ? upperAscii(c) : c;
        }
        struct stat st;
        if (fstatat(fd, spelling.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            present.push_back(spelling);
            if (present.size() == enough) break;
        }
    }
    return present;
}

} // namespace

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

char upperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string lowerCase(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        c = lowerAscii(c);
    return lower;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}

bool wildcardMatch(std::string_view pattern, std::string_view name) {
    if (hasWildcards(pattern) && hidden(name)) return false;
    if (globMatch(pattern, name)) return true;
    // As on DOS, an extension of "*" also stands for no extension at all:
    // "*.*" matches "README", "DSZ.*" matches "DSZ".
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
        name.find('.') == std::string_view::npos)
        return globMatch(pattern.substr(0, pattern.size() - 2), name);
    return false;
}

bool hasWildcards(std::string_view name) {
    return name.find_first_of("*?") != std::string_view::npos;
}

std::string posixSeparators(std::string_view dosName) {
    std::string s(dosName);
    for (char& c : s)
        if (c == '\\') c = '/';
    return s;
}

std::vector<std::string> findEntries(const std::string& directory,
                                     const std::vector<std::string>& names) {
    std::vector<std::string> found(names.size());
    // The names still missing, by their letters in lower case: one look-up an entry.
    std::unordered_map<std::string, std::vector<std::size_t>> missing;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (entryExists(joinPath(directory, names[i])))
            found[i] = names[i];
        else
            missing[lowerCase(names[i])].push_back(i);
    }
    if (missing.empty()) return found;
    DIR* dir = opendir(dirPath(directory).c_str());
    if (!dir) return found;
    // In a large directory each other spelling of a short name is looked up instead of
    // reading every entry: a look-up costs about what reading three entries does, and an
    // entry takes some 20 to 30 bytes of a directory's size on the common file systems.
    // Only a name that exactly one spelling has is settled that way; two spellings need
    // the directory's order.
    struct stat here;
    std::size_t spellings = 0;
    for (const auto& [lower, wanted] : missing)
        spellings += spellingCount(lower);
    if (fstat(dirfd(dir), &here) == 0 && here.st_size > 0 &&
        spellings < static_cast<std::size_t>(here.st_size) / kDirectoryBytesASpelling) {
        for (auto wanted = missing.begin(); wanted != missing.end();) {
            std::vector<std::string> present = presentSpellings(dirfd(dir), wanted->first, 2);
            if (present.size() > 1) {
                ++wanted;
                continue;
            }
            for (std::size_t i : wanted->second)
                found[i] = present.empty() ? "" : present[0];
            wanted = missing.erase(wanted);
        }
    }
    while (!missing.empty()) {
        dirent* entry = readdir(dir);
        if (!entry) break;
        auto wanted = missing.find(lowerCase(entry->d_name));
        if (wanted == missing.end()) continue;
        for (std::size_t i : wanted->second)
            found[i] = entry->d_name;
        missing.erase(wanted);
    }
    closedir(dir);
    return found;
}

ResolvedName resolveName(std::string_view dosName) {
    std::string written = posixSeparators(dosName);
    if (written.empty()) return {written, false};
    if (entryExists(written)) return {written, true};

    std::string path = written[0] == '/' ? "/" : "";
    std::size_t i = 0;
    bool found = true;
    while (i < written.size()) {
        std::size_t end = written.find('/', i);
        if (end == std::string::npos) end = written.size();
        std::string_view component = std::string_view(written).substr(i, end - i);
        i = end + 1;
        if (component.empty()) continue;
        if (!found || component == "." || component == "..") {
            path = joinPath(path, component);
            continue;
        }
        std::string entry = findEntries(path, {std::string(component)})[0];
        if (entry.empty()) {
            found = false;
            path = joinPath(path, component);
        } else {
            path = joinPath(path, entry);
        }
    }
    if (isSeparator(dosName.back()) && path.back() != '/') path += '/';
    return {path, found && entryExists(path)};
}

SplitName splitName(std::string_view dosName) {
    std::size_t cut = dosName.find_last_of("/\\");
    if (cut == std::string_view::npos) return {"", std::string(dosName)};
    std::string_view last = dosName.substr(cut + 1);
    std::size_t dirEnd = cut;
    while (dirEnd > 0 && isSeparator(dosName[dirEnd - 1]))
        --dirEnd;
    // A name directly under the root keeps its one separator as the directory.
    std::string_view directory = dirEnd == 0 ? dosName.substr(0, 1) : dosName.substr(0, dirEnd);
    return {std::string(directory), std::string(last)};
}

Matches matchFiles(std::string_view pattern) {
    SplitName parts = splitName(pattern);
    std::string directory;
    if (!parts.directory.empty()) {
        ResolvedName resolved = resolveName(parts.directory);
        if (!resolved.exists || !isDirectory(resolved.path)) return {{}, false};
        directory = resolved.path;
    }
    Matches matches{{}, true};
    if (parts.last.empty()) return matches;
    if (!hasWildcards(parts.last) && !hidden(parts.last)) {
        std::string exact = joinPath(directory, parts.last);
        if (isRegularFile(exact)) {
            matches.paths.push_back(exact);
            return matches;
        }
    }
    DIR* dir = opendir(dirPath(directory).c_str());
    if (!dir) return matches;
    while (dirent* entry = readdir(dir)) {
        std::string_view name = entry->d_name;
        if (hidden(name) || !wildcardMatch(parts.last, name)) continue;
        std::string path = joinPath(directory, name);
        // The entry's type saves a stat a name; links and file systems that leave it out
        // need one.
        bool regular = entry->d_type == DT_REG;
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) regular = isRegularFile(path);
        if (!regular) continue;
        matches.paths.push_back(path);
        if (!hasWildcards(parts.last)) break;
    }
    closedir(dir);
    return matches;
}

std::string findProgramIgnoringCase(const std::vector<std::string>& directories,
                                    const std::vector<std::string>& names) {
    for (const std::string& written : directories) {
        std::string directory = written.empty() ? written : resolveName(written).path;
        std::string path = findProgram({directory}, names);
        if (!path.empty()) return path;
        std::vector<std::string> entries = findEntries(directory, names);
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (entries[i].empty() || entries[i] == names[i]) continue;
            path = joinPath(directory, entries[i]);
            if (isExecutableFile(path)) return path;
        }
    }
    return "";
}
