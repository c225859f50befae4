/*
 * Matches file names against "*" and "?" patterns, ignoring the case of ASCII letters only.
 */
#include "standins/wildcard.h"

namespace {

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool matchFrom(const std::string& pattern, std::size_t p, const std::string& name, std::size_t n) {
    while (p < pattern.size()) {
        if (pattern[p] == '*') {
            while (p < pattern.size() && pattern[p] == '*')
                ++p;
            if (p == pattern.size()) return true;
            // Tries every tail, the empty one included: "a*c" on "abc" fails at "bc" and matches
            // at "c".
            for (std::size_t k = n; k <= name.size(); ++k)
                if (matchFrom(pattern, p, name, k)) return true;
            return false;
        }
        if (n == name.size()) return false;
        if (pattern[p] != '?' && lower(pattern[p]) != lower(name[n])) return false;
        // "?" is one character: all the bytes of a UTF-8 one.
        bool any = pattern[p] == '?';
        ++p;
        ++n;
        // Skips UTF-8 continuation bytes, so "?" takes both bytes of C3 A9.
        while (any && n < name.size() && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80)
            ++n;
    }
    return n == name.size();
}

} // namespace

bool hasWildcard(const std::string& component) {
    return component.find_first_of("*?") != std::string::npos;
}

bool wildcardMatch(const std::string& pattern, const std::string& name) {
    // Hidden names never match, not even ".*".
    if (name.empty() || name[0] == '.') return false;
    // Also matches names without a dot, such as "README".
    if (pattern == "*.*") return true;
    return matchFrom(pattern, 0, name, 0);
}
