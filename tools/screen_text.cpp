/*
 * Converts between UTF-8 text and the character bytes of a screen page, where each cell is a
 * character byte followed by an attribute byte. Going in, text is cut at line feeds, decoded one
 * code point at a time and mapped to code page 437; the first failure ends the work and reports
 * its line and column. Going out, rows are rebuilt from the character bytes alone.
 */
#include "tools/screen_text.h"

#include "console/cp437.h"

#include <cstdio>

namespace {

struct Decoded {
    char32_t codePoint;
    std::size_t length; // 0: not UTF-8
};

Decoded decodeUtf8(std::string_view s) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char lead = byte(0);
    if (lead < 0x80) return {lead, 1};
    // Bytes 0x80 to 0xBF only continue a character, and 0xC0 and 0xC1 could only start overlong
    // forms, so none may lead.
    std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length == 0 || lead > 0xF4 || s.size() < length) return {0, 0};
    char32_t cp = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return {0, 0};
        cp = (cp << 6) | (byte(i) & 0x3F);
    }
    // Smallest code point for each length: E0 80 AF decodes to 0x2F, below 0x800, and is refused
    // as overlong.
    constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {0, 0};
    return {cp, length};
}

std::string describe(std::string_view bytes, char32_t cp) {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(cp));
    // Control characters are named by code alone, which keeps them out of the message.
    if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0)) return code;
    return "\"" + std::string(bytes) + "\" (" + code + ")";
}

} // namespace

std::optional<Problem> placeText(std::string_view text, Page& page) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    int line = 1;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view row = text.substr(0, end);
        // A final line feed leaves nothing behind it, so it starts no further row and 25
        // terminated lines still fit.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (row.ends_with('\r')) row.remove_suffix(1);
        if (line > static_cast<int>(kScreenRows))
            return Problem{line, 0, "more than 25 lines: a screen has 25 rows"};
        int column = 1;
        while (!row.empty()) {
            if (column > static_cast<int>(kScreenColumns))
                return Problem{line, column, "longer than 80 columns"};
            Decoded d = decodeUtf8(row);
            if (d.length == 0) return Problem{line, column, "not UTF-8 text"};
            std::string_view bytes = row.substr(0, d.length);
            if (d.codePoint == '\t') return Problem{line, column, "a tab: write blanks instead"};
            int c = unicodeToCp437(d.codePoint);
            if (c < 0)
                return Problem{line, column,
                               describe(bytes, d.codePoint) + " has no code page 437 form"};
            std::size_t cell = (static_cast<std::size_t>(line - 1) * kScreenColumns +
                                static_cast<std::size_t>(column - 1)) *
                               2;
            page[cell] = static_cast<unsigned char>(c);
            row.remove_prefix(d.length);
            ++column;
        }
        ++line;
    }
    return std::nullopt;
}

std::string plainText(const Page& page) {
    std::string out;
    for (std::size_t row = 0; row < kScreenRows; ++row) {
        std::size_t first = row * kScreenColumns * 2, last = first + kScreenColumns * 2;
        // Only the character is compared, so trailing blanks go whatever their colours.
        while (last > first && page[last - 2] == kBlank)
            last -= 2;
        for (std::size_t i = first; i < last; i += 2)
            out += cp437ToUtf8(page[i]);
        out += '\n';
    }
    return out;
}
