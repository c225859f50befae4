#include "console/key_decoder.h"

namespace {
constexpr unsigned char kEsc = 0x1b;
const DecodedKey kNeedMore{"", 0};

DecodedKey unknownKey(std::size_t used) {
    return {extendedKey(0), used};
}

DecodedKey pcKey(unsigned char scanCode, std::size_t used) {
    return {extendedKey(scanCode), used};
}

// The PC's Alt scan codes, by the character of the unshifted key.
int altScanCode(unsigned char c) {
    struct Row {
        const char* keys;
        unsigned char first;
    };
    static constexpr Row kRows[] = {
        {"qwertyuiop", 0x10}, {"asdfghjkl", 0x1E}, {"zxcvbnm", 0x2C},
        {"1234567890", 0x78}, {"-=", 0x82},        {"[]", 0x1A},
        {";'`", 0x27},        {"\\", 0x2B},        {",./", 0x33},
    };
    if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
    for (const Row& row : kRows)
        for (const char* k = row.keys; *k; ++k)
            if (static_cast<unsigned char>(*k) == c)
                return row.first + static_cast<int>(k - row.keys);
    return -1;
}

DecodedKey altKey(unsigned char c) {
    int code = altScanCode(c);
    return code < 0 ? unknownKey(2) : pcKey(static_cast<unsigned char>(code), 2);
}

// Sequences that end in "~" (and rxvt's "$", "^", "@"), by their first number:
// VT220 and xterm, with the Linux console's and rxvt's Home and End.
struct NumberKey {
    int number;
    unsigned char scanCode;
};
constexpr NumberKey kNumberKeys[] = {
    {1, scan::Home},    {2, scan::Ins},     {3, scan::Del},     {4, scan::End},
    {5, scan::PgUp},    {6, scan::PgDn},    {7, scan::Home},    {8, scan::End},
    {11, scan::F1},     {12, scan::F1 + 1}, {13, scan::F1 + 2}, {14, scan::F1 + 3},
    {15, scan::F1 + 4}, {17, scan::F1 + 5}, {18, scan::F1 + 6}, {19, scan::F1 + 7},
    {20, scan::F1 + 8}, {21, scan::F10},    {23, scan::F11},    {24, scan::F12},
};

// Sequences named by their final letter: CSI forms (xterm, and rxvt's shifted
// arrows in lower case) and SS3 forms (xterm, and rxvt's Ctrl+arrows).
struct LetterKey {
    unsigned char final;
    unsigned char scanCode;
};
constexpr LetterKey kCsiLetters[] = {
    {'A', scan::Up},     {'B', scan::Down},   {'C', scan::Right}, {'D', scan::Left},
    {'H', scan::Home},   {'F', scan::End},    {'P', scan::F1},    {'Q', scan::F1 + 1},
    {'R', scan::F1 + 2}, {'S', scan::F1 + 3}, {'Z', 0x0F}, // Shift+Tab
    {'a', scan::Up},     {'b', scan::Down},   {'c', scan::Right}, {'d', scan::Left},
};
constexpr LetterKey kSs3Letters[] = {
    {'A', scan::Up},     {'B', scan::Down},   {'C', scan::Right}, {'D', scan::Left},
    {'H', scan::Home},   {'F', scan::End},    {'P', scan::F1},    {'Q', scan::F1 + 1},
    {'R', scan::F1 + 2}, {'S', scan::F1 + 3}, {'a', scan::Up},    {'b', scan::Down},
    {'c', scan::Right},  {'d', scan::Left},
};

bool isParameter(unsigned char c) {
    return c >= 0x30 && c <= 0x3F;
}
bool isIntermediate(unsigned char c) {
    return c >= 0x20 && c <= 0x2F;
}
bool isFinal(unsigned char c) {
    return c >= 0x40 && c <= 0x7E;
}
bool isDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

// The parameters of a key sequence: the key's number, then modifiers, which
// name the same key. -1 when they are not plain numbers; 0 when absent.
int firstNumber(std::string_view parameters) {
    int number = 0;
    bool inFirst = true;
    for (char ch : parameters) {
        auto c = static_cast<unsigned char>(ch);
        if (c == ';') {
            inFirst = false;
        } else if (!isDigit(c)) {
            return -1;
        } else if (inFirst && number < 1000) {
            number = number * 10 + (c - '0');
        }
    }
    return number;
}

DecodedKey letterKey(const LetterKey* table, std::size_t size, std::string_view parameters,
                     unsigned char final, std::size_t used) {
    // The letter forms carry no number of their own, at most "1" before a modifier;
    // anything else (a cursor position report, say) is no key.
    int number = firstNumber(parameters);
    if (number != 0 && number != 1) return unknownKey(used);
    for (std::size_t i = 0; i < size; ++i)
        if (table[i].final == final) return pcKey(table[i].scanCode, used);
    return unknownKey(used);
}

DecodedKey numberKey(std::string_view parameters, std::size_t used) {
    int number = firstNumber(parameters);
    for (const NumberKey& key : kNumberKeys)
        if (key.number == number) return pcKey(key.scanCode, used);
    return unknownKey(used);
}

// ESC [ row ; column R, which a terminal sends when asked where the cursor is.
void markCursorReport(DecodedKey& key, std::string_view parameters) {
    std::size_t semicolon = parameters.find(';');
    if (semicolon == 0 || semicolon == std::string_view::npos || semicolon + 1 == parameters.size())
        return;
    int numbers[2] = {0, 0};
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        auto c = static_cast<unsigned char>(parameters[i]);
        if (i == semicolon) continue;
        if (!isDigit(c)) return;
        int& n = numbers[i < semicolon ? 0 : 1];
        if (n < 100000) n = n * 10 + (c - '0');
    }
    key.kind = KeyKind::CursorReport;
    key.row = numbers[0];
    key.column = numbers[1];
}

// ESC [ ...: parameters, intermediates, one final byte.
DecodedKey decodeCsi(std::string_view bytes, bool timedOut) {
    if (bytes.size() == 2) return timedOut ? altKey('[') : kNeedMore;
    if (bytes[2] == '[') { // Linux console F1-F5: ESC [ [ A..E
        if (bytes.size() == 3) return timedOut ? unknownKey(3) : kNeedMore;
        auto c = static_cast<unsigned char>(bytes[3]);
        if (c >= 'A' && c <= 'E') return pcKey(static_cast<unsigned char>(scan::F1 + (c - 'A')), 4);
        return unknownKey(isFinal(c) ? 4 : 3);
    }
    std::size_t i = 2;
    while (i < bytes.size() && isParameter(static_cast<unsigned char>(bytes[i])))
        ++i;
    std::string_view parameters = bytes.substr(2, i - 2);
    // rxvt's Shift forms end in "$" right after the number: ESC [ 5 $.
    if (i < bytes.size() && bytes[i] == '$' && !parameters.empty() &&
        parameters.find_first_not_of("0123456789") == std::string_view::npos)
        return numberKey(parameters, i + 1);
    std::size_t intermediatesStart = i;
    while (i < bytes.size() && isIntermediate(static_cast<unsigned char>(bytes[i])))
        ++i;
    if (i == bytes.size()) return timedOut ? unknownKey(i) : kNeedMore;
    auto final = static_cast<unsigned char>(bytes[i]);
    if (!isFinal(final)) // broken off: what came so far is one key
        return i == 2 ? altKey('[') : unknownKey(i);
    if (i != intermediatesStart) return unknownKey(i + 1);
    if (final == '~' || final == '^' || final == '@') return numberKey(parameters, i + 1);
    DecodedKey key = letterKey(kCsiLetters, std::size(kCsiLetters), parameters, final, i + 1);
    if (final == 'R') markCursorReport(key, parameters);
    return key;
}

// ESC O ...: xterm's application keys, optionally with a modifier number.
DecodedKey decodeSs3(std::string_view bytes, bool timedOut) {
    if (bytes.size() == 2) return timedOut ? altKey('O') : kNeedMore;
    std::size_t i = 2;
    while (i < bytes.size() && (isDigit(static_cast<unsigned char>(bytes[i])) || bytes[i] == ';'))
        ++i;
    if (i == bytes.size()) return timedOut ? unknownKey(i) : kNeedMore;
    auto final = static_cast<unsigned char>(bytes[i]);
    if (!isFinal(final)) return i == 2 ? altKey('O') : unknownKey(i);
    // Any number here is a modifier (old xterm: ESC O 2 P is Shift+F1).
    return letterKey(kSs3Letters, std::size(kSs3Letters), "", final, i + 1);
}

bool startsString(unsigned char c) {
    return c == 'P' || c == ']' || c == '_' || c == '^' || c == 'X'; // DCS OSC APC PM SOS
}

// ESC P, ESC ], ESC _, ESC ^ or ESC X, up to its end: a terminal's report or answer,
// never typed, and never keys. Alone, without anything behind it, it is Alt with that key.
DecodedKey decodeString(std::string_view bytes, bool timedOut) {
    if (bytes.size() == 2)
        return timedOut ? altKey(static_cast<unsigned char>(bytes[1])) : kNeedMore;
    std::size_t end = findStringEnd(bytes, 2);
    if (end != std::string_view::npos) return unknownKey(end);
    if (timedOut) return unknownKey(bytes.size());
    if (bytes.size() >= kStringLimit) return {extendedKey(0), kStringLimit, KeyKind::StringCut};
    return kNeedMore;
}

std::size_t utf8Length(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

bool validContinuation(unsigned char lead, std::size_t index, unsigned char c) {
    if (index == 1) {
        // No overlong forms, no surrogates, nothing beyond U+10FFFF.
        if (lead == 0xE0) return c >= 0xA0 && c <= 0xBF;
        if (lead == 0xED) return c >= 0x80 && c <= 0x9F;
        if (lead == 0xF0) return c >= 0x90 && c <= 0xBF;
        if (lead == 0xF4) return c >= 0x80 && c <= 0x8F;
    }
    return c >= 0x80 && c <= 0xBF;
}

// A UTF-8 character; a broken one is an unknown key of the bytes that began it.
DecodedKey decodeUtf8(std::string_view bytes, bool timedOut) {
    auto lead = static_cast<unsigned char>(bytes[0]);
    std::size_t length = utf8Length(lead);
    if (length == 0) return unknownKey(1);
    for (std::size_t i = 1; i < length; ++i) {
        if (i == bytes.size()) return timedOut ? unknownKey(i) : kNeedMore;
        if (!validContinuation(lead, i, static_cast<unsigned char>(bytes[i]))) return unknownKey(i);
    }
    return {std::string(bytes.substr(0, length)), length};
}

DecodedKey decodeEscape(std::string_view bytes, bool timedOut);

// The PC's Alt scan codes of the control keys that have one.
DecodedKey altControlKey(unsigned char c) {
    switch (c) {
    case '\r': return pcKey(0x1C, 2); // Alt+Enter
    case '\b':
    case 0x7F: return pcKey(0x0E, 2); // Alt+Backspace
    case '\t': return pcKey(0xA5, 2); // Alt+Tab
    default: return unknownKey(2);
    }
}

// ESC ESC: Alt+Escape, or Alt with a key that is a sequence itself (rxvt's Alt+Up is
// ESC ESC [ A), which names the same key.
DecodedKey decodeEscapeEscape(std::string_view bytes, bool timedOut) {
    const DecodedKey escape{"\x1b", 1};
    if (bytes.size() == 2) return timedOut ? pcKey(0x01, 2) : kNeedMore;
    auto third = static_cast<unsigned char>(bytes[2]);
    if (third == '[' || third == 'O') {
        DecodedKey inner = decodeEscape(bytes.substr(1), timedOut);
        if (inner.used == 0) return kNeedMore;
        // A report behind an Escape typed just before it: the Escape, then the report.
        if (inner.kind != KeyKind::Key) return escape;
        inner.used += 1;
        return inner;
    }
    // An Escape typed right before a terminal's string: the string is no part of it.
    if (startsString(third)) return escape;
    return pcKey(0x01, 2);
}

DecodedKey decodeEscape(std::string_view bytes, bool timedOut) {
    const DecodedKey escape{"\x1b", 1};
    if (bytes.size() == 1) return timedOut ? escape : kNeedMore;
    auto next = static_cast<unsigned char>(bytes[1]);
    if (next == '[') return decodeCsi(bytes, timedOut);
    if (next == 'O') return decodeSs3(bytes, timedOut);
    if (startsString(next)) return decodeString(bytes, timedOut);
    if (next == kEsc) return decodeEscapeEscape(bytes, timedOut);
    // ESC before Enter, Tab, Backspace...: the Alt form of that key, never Escape.
    if (next < 0x20 || next == 0x7F) return altControlKey(next);
    if (next >= 0x80) {
        // Alt with a character the PC keyboard does not have, or with a byte that
        // begins no character at all.
        DecodedKey character = decodeUtf8(bytes.substr(1), timedOut);
        if (character.used == 0) return kNeedMore;
        return unknownKey(1 + character.used);
    }
    return altKey(next);
}
} // namespace

std::size_t findStringEnd(std::string_view bytes, std::size_t from) {
    for (std::size_t i = from; i < bytes.size(); ++i) {
        auto c = static_cast<unsigned char>(bytes[i]);
        if (c == 0x07 || c == 0x18 || c == 0x1A) return i + 1; // BEL; CAN and SUB cancel
        if (c == kEsc) {
            if (i + 1 == bytes.size()) return std::string_view::npos;
            return bytes[i + 1] == '\\' ? i + 2 : i;
        }
    }
    return std::string_view::npos;
}

DecodedKey decodeKey(std::string_view bytes, bool timedOut) {
    if (bytes.empty()) return kNeedMore;
    auto first = static_cast<unsigned char>(bytes[0]);
    if (first == kEsc) return decodeEscape(bytes, timedOut);
    if (first == 0x7F) return {"\b", 1};
    if (first < 0x80) return {std::string(1, static_cast<char>(first)), 1};
    return decodeUtf8(bytes, timedOut);
}
