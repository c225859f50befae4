// Turns the bytes a terminal sends into PC key texts. Pure: no I/O, no clock.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

struct DecodedKey {
    std::string text; // "" with used == 0: more bytes are needed to decide
    std::size_t used; // bytes of the input that make up this key
};

// Decodes the first key at the front of `bytes`. When the front could still
// grow into a longer sequence, returns used == 0 unless `timedOut`, which says
// no further byte came within the short wait: then it decides with what it has
// (a lone ESC is Escape, a truncated sequence an unknown key).
DecodedKey decodeKey(std::string_view bytes, bool timedOut);

// The PC extended key text: code 0 followed by the scan code.
inline std::string extendedKey(unsigned char scanCode) {
    return std::string{'\0', static_cast<char>(scanCode)};
}

namespace scan {
constexpr unsigned char F1 = 0x3B, F10 = 0x44, F11 = 0x85, F12 = 0x86;
constexpr unsigned char Home = 0x47, Up = 0x48, PgUp = 0x49, Left = 0x4B, Right = 0x4D;
constexpr unsigned char End = 0x4F, Down = 0x50, PgDn = 0x51, Ins = 0x52, Del = 0x53;
} // namespace scan
