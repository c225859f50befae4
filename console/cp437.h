// Code page 437, the PC's character set, and UTF-8.
#pragma once
#include <string_view>

// The UTF-8 form of every one of the 256 characters, the glyphs of 0-31 and 127 included.
std::string_view cp437ToUtf8(unsigned char c);

// The code-page-437 byte for a Unicode code point, or -1 when it has none.
int unicodeToCp437(char32_t codePoint);
