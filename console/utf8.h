// Characters of UTF-8 text: replies are edited and shown one character at a time, however
// many bytes it takes. Pure.
#pragma once
#include <cstddef>
#include <string_view>

inline bool isUtf8Continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Characters in text: every byte that does not continue a character starts one.
inline std::size_t utf8Length(std::string_view text) {
    std::size_t count = 0;
    for (char c : text)
        if (!isUtf8Continuation(c)) ++count;
    return count;
}

// The start of the character before byte `at`, and the end of the one at `at`.
inline std::size_t utf8Previous(std::string_view text, std::size_t at) {
    if (at == 0) return 0;
    do
        --at;
    while (at > 0 && isUtf8Continuation(text[at]));
    return at;
}
inline std::size_t utf8Next(std::string_view text, std::size_t at) {
    if (at >= text.size()) return text.size();
    do
        ++at;
    while (at < text.size() && isUtf8Continuation(text[at]));
    return at;
}

// One printable character: ASCII 32-126, or one well-formed UTF-8 sequence (shortest form,
// no surrogate) of a character from U+00A0 on; the C1 controls are not printable.
inline bool isPrintableCharacter(std::string_view key) {
    if (key.size() == 1) return key[0] >= 0x20 && key[0] <= 0x7E;
    if (key.size() < 2 || key.size() > 4) return false;
    auto byte = [&key](std::size_t i) { return static_cast<unsigned char>(key[i]); };
    unsigned lead = byte(0);
    std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length != key.size() || lead > 0xF4) return false;
    char32_t code = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if (!isUtf8Continuation(key[i])) return false;
        code = (code << 6) | (byte(i) & 0x3F);
    }
    const char32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < shortest[length] || code > 0x10FFFF) return false;
    if (code >= 0xD800 && code <= 0xDFFF) return false;
    return code >= 0xA0;
}
