// The DOS wildcard matcher against a plain reference: "*" any run of characters,
// "?" any one character (all the bytes of a UTF-8 one), ASCII letters without case, hidden names
// matched by no wildcard pattern, and, as on DOS, an extension ".*" also matching no extension
// ("*.*" every name, "DSZ.*" "DSZ"). Input: pattern length, pattern, name.
#include "console/dos_names.h"
#include "fuzz/require.h"

#include <cstdint>
#include <vector>

static char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// matches[i][j]: pattern from i matches name from j. Filled from the back, so the
// reference stays quadratic whatever the pattern.
static bool globMatch(std::string_view pattern, std::string_view name) {
    const std::size_t p = pattern.size(), n = name.size();
    std::vector<std::vector<char>> matches(p + 1, std::vector<char>(n + 1, 0));
    matches[p][n] = 1;
    for (std::size_t i = p; i-- > 0;)
        for (std::size_t j = n + 1; j-- > 0;) {
            if (pattern[i] == '*')
                matches[i][j] = matches[i + 1][j] || (j < n && matches[i][j + 1]);
            else if (j < n && pattern[i] == '?') {
                std::size_t next = j + 1;
                while (next < n && (static_cast<unsigned char>(name[next]) & 0xC0) == 0x80)
                    ++next;
                matches[i][j] = matches[i + 1][next];
            } else if (j < n && lower(pattern[i]) == lower(name[j]))
                matches[i][j] = matches[i + 1][j + 1];
        }
    return matches[0][0];
}

static bool referenceMatch(std::string_view pattern, std::string_view name) {
    const bool wild = pattern.find_first_of("*?") != std::string_view::npos;
    if (wild && name.front() == '.') return false;
    if (globMatch(pattern, name)) return true;
    return pattern.ends_with(".*") && name.find('.') == std::string_view::npos &&
           globMatch(pattern.substr(0, pattern.size() - 2), name);
}

static bool oneComponent(std::string_view s) {
    return s.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t split = std::min<std::size_t>(data[0], rest.size());
    const std::string_view pattern = rest.substr(0, split);
    const std::string_view name = rest.substr(split);
    // Names as a directory holds them: one component, 1 to 255 bytes.
    if (name.empty() || name.size() > 255 || !oneComponent(name) || !oneComponent(pattern))
        return 0;

    FUZZ_REQUIRE(wildcardMatch(pattern, name) == referenceMatch(pattern, name));
    FUZZ_REQUIRE(hasWildcards(pattern) == (pattern.find_first_of("*?") != pattern.npos));
    FUZZ_REQUIRE(wildcardMatch("*.*", name) == (name.front() != '.'));
    // A name without wildcards matches itself, in any letter case.
    if (!hasWildcards(name)) {
        std::string upper(name);
        for (char& c : upper)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        FUZZ_REQUIRE(wildcardMatch(name, name) && wildcardMatch(upper, name));
    }
    return 0;
}
