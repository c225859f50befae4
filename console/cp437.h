// Code page 437, the PC's character set, and UTF-8.
#pragma once
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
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

// Each glyph's bytes and its length in one word, as the paint takes them: the bytes in
// memory order in the first three, the length in the last.
extern const std::array<std::uint32_t, 256> kCp437Utf8Words;

// The same bytes put at `out`, which has room for four (one copy, whatever the length;
// what is past the glyph is written over next); returns how many.
inline std::size_t putCp437Utf8(char* out, unsigned char c) {
    const std::uint32_t word = kCp437Utf8Words[c];
    std::memcpy(out, &word, 4);
    return std::endian::native == std::endian::little ? word >> 24 : word & 0xFF;
}

// The code-page-437 byte for a Unicode code point, or -1 when it has none.
int unicodeToCp437(char32_t codePoint);
