/*
 * Translates between attribute bytes and the legend-and-grid description that people edit.
 * placeColours goes through a description line by line, hands the right side of every legend entry
 * to parseColours, and collects the grid before it touches the page. describeColours goes the
 * other way: it takes the commonest attribute as the default and gives out keys to the rest as it
 * meets them. Both directions rest on one name table and on the same byte layout: foreground in
 * bits 0-3, background in bits 4-6, blink in bit 7.
 */
#include "tools/screen_colours.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <vector>

namespace {

// The index is the colour number in the attribute, so the order matters. The first eight are also
// the possible backgrounds.
constexpr std::string_view kNames[16] = {
    "black",    "blue",         "green",    "cyan",      "red",        "magenta",
    "brown",    "lightgrey",    "darkgrey", "lightblue", "lightgreen", "lightcyan",
    "lightred", "lightmagenta", "yellow",   "white",
};

// Keys handed out by describeColours, in this order.
constexpr std::string_view kKeys = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                   "0123456789!$%&*+-./:;<=>?@^_~|()[]{}'\"`,\\";

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// bytes above 0x7F become where char is signed.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Gives 0-15, or -1 for anything else. Letter case doesn't matter, and the "gray" spellings are
// turned into the table's own first.
int colourNumber(std::string_view word) {
    std::string w = lower(word);
    if (w == "lightgray" || w == "grey" || w == "gray") w = "lightgrey";
    if (w == "darkgray") w = "darkgrey";
    for (int i = 0; i < 16; ++i)
        if (w == kNames[i]) return i;
    // At most two digits get through, so stoi can't overflow or throw. "07" gives 7, "16" gives
    // -1, and "007" is refused for its length.
    if (!w.empty() && w.size() <= 2 &&
        std::all_of(w.begin(), w.end(), [](unsigned char c) { return std::isdigit(c) != 0; })) {
        int n = std::stoi(w);
        return n < 16 ? n : -1;
    }
    return -1;
}

struct Word {
    std::string_view text;
    int column;
};

// Columns count bytes from 1 and travel with the words, so an error can point at the exact word.
std::vector<Word> splitWords(std::string_view s) {
    std::vector<Word> words;
    std::size_t i = 0;
    while (i < s.size()) {
        if (s[i] == ' ' || s[i] == '\t') {
            ++i;
            continue;
        }
        std::size_t start = i;
        while (i < s.size() && s[i] != ' ' && s[i] != '\t')
            ++i;
        words.push_back({s.substr(start, i - start), static_cast<int>(start) + 1});
    }
    return words;
}

// Drops the CR of a CR LF file together with trailing blanks; lines are split at LF alone.
std::string_view trimEnd(std::string_view s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

} // namespace

// Reads the words strictly in order: foreground, optional "on" with a background, optional
// "blink". A word left over is an error, so "red blink on blue" fails at "on".
ParsedColours parseColours(std::string_view text) {
    std::vector<Word> words = splitWords(text);
    if (words.empty()) return {-1, "no colours given", 1};
    std::size_t i = 0;
    int foreground = colourNumber(words[i].text);
    if (foreground < 0)
        return {-1, "\"" + std::string(words[i].text) + "\" is not a colour", words[i].column};
    int background = 0;
    ++i;
    if (i < words.size() && lower(words[i].text) == "on") {
        // With "on" as the last word there is nothing to index, so the message points at "on"
        // itself.
        if (++i == words.size())
            return {-1, "a background colour must follow \"on\"", words[i - 1].column};
        background = colourNumber(words[i].text);
        if (background < 0)
            return {-1, "\"" + std::string(words[i].text) + "\" is not a colour", words[i].column};
        if (background > 7)
            return {-1, "a background is one of the eight dark colours (0-7)", words[i].column};
        ++i;
    }
    int blink = 0;
    if (i < words.size() && lower(words[i].text) == "blink") {
        blink = 0x80;
        ++i;
    }
    if (i < words.size())
        return {-1, "\"" + std::string(words[i].text) + "\" is not understood here",
                words[i].column};
    // "white on red blink" gives 0x80 | 4 << 4 | 15 = 0xCF. The result is 0-255 and can't be
    // mistaken for the -1 of a failure.
    return {blink | background << 4 | foreground, "", 0};
}

// Writes words that parseColours accepts: 0xCF becomes "white on red blink". The mask 0x07 keeps
// the blink bit out of the background.
std::string colourWords(unsigned char attribute) {
    std::string words(kNames[attribute & 0x0F]);
    words += " on ";
    words += kNames[(attribute >> 4) & 0x07];
    if (attribute & 0x80) words += " blink";
    return words;
}

// Parses everything first and writes the attributes in the last loop, so a page is unchanged when
// a Problem is returned.
std::optional<Problem> placeColours(std::string_view description, Page& page) {
    // Indexed by the key's byte; -1 means not defined. With 256 entries even a byte of a UTF-8
    // character in the grid is a valid index, and is reported as an unknown key.
    int legend[256];
    std::fill(std::begin(legend), std::end(legend), -1);
    int defaultAttribute = kDefaultAttribute;
    int line = 0;
    bool inGrid = false;
    int gridRow = 0;
    // -1 stands for "use the default", which covers blanks, short lines and missing lines without
    // a case for any of them.
    std::vector<int> rowAttributes(kScreenColumns * kScreenRows, -1);
    while (!description.empty()) {
        std::size_t end = description.find('\n');
        std::string_view text = description.substr(0, end);
        description =
            end == std::string_view::npos ? std::string_view{} : description.substr(end + 1);
        ++line;
        if (inGrid) {
            text = trimEnd(text);
            if (gridRow >= static_cast<int>(kScreenRows)) {
                if (text.empty()) continue; // blank lines after the last row
                return Problem{line, 1, "more than 25 grid lines: a screen has 25 rows"};
            }
            for (std::size_t column = 0; column < text.size(); ++column) {
                if (column >= kScreenColumns)
                    return Problem{line, static_cast<int>(column) + 1,
                                   "grid line longer than 80 columns"};
                unsigned char key = static_cast<unsigned char>(text[column]);
                if (key == ' ') continue;
                if (legend[key] < 0)
                    return Problem{line, static_cast<int>(column) + 1,
                                   "key \"" + std::string(1, static_cast<char>(key)) +
                                       "\" is not in the legend"};
                rowAttributes[static_cast<std::size_t>(gridRow) * kScreenColumns + column] =
                    legend[key];
            }
            ++gridRow;
            continue;
        }
        std::string_view trimmed = trimEnd(text);
        std::size_t start = trimmed.find_first_not_of(" \t");
        // "#" opens a comment only at the start of a legend line. After the colours it would be
        // taken as a word and refused.
        if (start == std::string_view::npos || trimmed[start] == '#') continue;
        trimmed.remove_prefix(start);
        int keyColumn = static_cast<int>(start) + 1;
        if (trimmed == "grid") {
            inGrid = true;
            continue;
        }
        // The character after "default" is checked so that a longer word starting the same way is
        // treated as a one-character key, and then fails for want of "=".
        bool isDefault = trimmed.starts_with("default") &&
                         (trimmed.size() == 7 || trimmed[7] == ' ' || trimmed[7] == '=');
        std::size_t afterKey = isDefault ? 7 : 1;
        unsigned char key = static_cast<unsigned char>(trimmed[0]);
        if (!isDefault && (key < 0x21 || key > 0x7E))
            return Problem{line, keyColumn, "a key is one printable ASCII character"};
        std::size_t equals = trimmed.find_first_not_of(" \t", afterKey);
        if (equals == std::string_view::npos || trimmed[equals] != '=')
            return Problem{line, keyColumn + static_cast<int>(afterKey),
                           "expected \"=\" and the colours after the key"};
        ParsedColours colours = parseColours(trimmed.substr(equals + 1));
        // Turns a column within the colours into one of the whole line. In "T = yelow" the key is
        // in column 1, "=" has index 2 and the word is in column 2 of the rest: 1 + 2 + 2 = 5.
        if (colours.attribute < 0)
            return Problem{line, keyColumn + static_cast<int>(equals) + colours.problemColumn,
                           colours.problem};
        // A second "default" line replaces the first, while a repeated key is an error.
        if (isDefault)
            defaultAttribute = colours.attribute;
        else if (legend[key] >= 0)
            return Problem{line, keyColumn,
                           "key \"" + std::string(1, static_cast<char>(key)) +
                               "\" is already in the legend"};
        else
            legend[key] = colours.attribute;
    }
    for (std::size_t cell = 0; cell < rowAttributes.size(); ++cell) {
        int attribute = rowAttributes[cell] < 0 ? defaultAttribute : rowAttributes[cell];
        page[cell * 2 + 1] = static_cast<unsigned char>(attribute);
    }
    return std::nullopt;
}

std::optional<std::string> describeColours(const Page& page) {
    std::map<unsigned char, std::size_t> uses;
    for (std::size_t i = 1; i < page.size(); i += 2)
        ++uses[page[i]];
    // The commonest attribute becomes the default, so most cells may turn into blanks and drop off
    // the line ends. On a tie max_element keeps the first, which in this map is the lowest
    // attribute.
    unsigned char defaultAttribute =
        std::max_element(uses.begin(), uses.end(), [](auto& a, auto& b) {
            return a.second < b.second;
        })->first;
    // The default needs no key, hence the - 1. This test is what keeps the index into kKeys below
    // within its end.
    if (uses.size() - 1 > kKeys.size()) return std::nullopt;
    std::map<unsigned char, char> keyOf;
    std::string legend = "default = " + colourWords(defaultAttribute) + "\n";
    std::string grid = "grid\n";
    for (std::size_t row = 0; row < kScreenRows; ++row) {
        std::string line;
        for (std::size_t column = 0; column < kScreenColumns; ++column) {
            unsigned char attribute = page[(row * kScreenColumns + column) * 2 + 1];
            if (attribute == defaultAttribute) {
                line += ' ';
                continue;
            }
            // Keys go out in order of first appearance, row by row, and the legend line is added
            // at the same moment, so both follow the picture.
            auto found = keyOf.find(attribute);
            if (found == keyOf.end()) {
                char key = kKeys[keyOf.size()];
                found = keyOf.emplace(attribute, key).first;
                legend += std::string(1, key) + " = " + colourWords(attribute) + "\n";
            }
            line += found->second;
        }
        // Trailing blanks mean the default and can go. No key is a blank, so trimming removes no
        // coloured cell.
        grid += std::string(trimEnd(line)) + "\n";
    }
    return legend + grid;
}
