// Code page 437, the PC's character set, and UTF-8.
#pragma once
#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

struct Cp437Utf8Table {
    std::array<std::array<char, 4>, 256> bytes{};
    std::array<unsigned char, 256> length{};
};
extern const Cp437Utf8Table kCp437Utf8;

// The UTF-8 form of every one of the 256 characters, the glyphs of 0-31 and 127 included.
inline std::string_view cp437ToUtf8(unsigned char c) {
    return {kCp437Utf8.bytes[c].data(), kCp437Utf8.length[c]};
}

// The same bytes put at `out`, which has room for four (one copy, whatever the length;
// what is past the glyph is written over next); returns how many.
inline std::size_t putCp437Utf8(char* out, unsigned char c) {
    std::memcpy(out, kCp437Utf8.bytes[c].data(), 4);
    return kCp437Utf8.length[c];
}

// The code-page-437 byte for a Unicode code point, or -1 when it has none.
int unicodeToCp437(char32_t codePoint);
