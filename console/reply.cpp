/*
 * Takes one value, quoted or bare, from the edited line, or refuses it, and promptLine then asks
 * again.
 */
#include "console/reply.h"

namespace {
bool isLeadingSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

std::size_t skipLeadingSpace(std::string_view line, std::size_t at) {
    while (at < line.size() && isLeadingSpace(line[at]))
        ++at;
    return at;
}
} // namespace

Reply parseReply(std::string_view line) {
    std::size_t start = skipLeadingSpace(line, 0);
    if (start == line.size()) return {true, ""};
    if (line[start] == '"') {
        std::size_t close = line.find('"', start + 1);
        // An unclosed quote takes the rest of the line, trailing blanks included.
        if (close == std::string_view::npos) return {true, std::string(line.substr(start + 1))};
        // Only blanks may follow the closing quote: "a,b" gives a,b but "a"b is refused.
        if (skipLeadingSpace(line, close + 1) != line.size()) return {false, ""};
        return {true, std::string(line.substr(start + 1, close - start - 1))};
    }
    if (line.find(',', start) != std::string_view::npos) return {false, ""};
    std::size_t end = line.size();
    // Trailing tabs stay, unlike leading ones.
    while (end > start && line[end - 1] == ' ')
        --end;
    return {true, std::string(line.substr(start, end - start))};
}
