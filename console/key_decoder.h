// Turns the bytes a terminal sends into PC key texts. Pure: no I/O, no clock.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

enum class KeyKind {
    Key,          // a key typed
    CursorReport, // ESC [ row ; column R: the terminal's answer to ESC [ 6 n, or a key
                  // of the same form (Ctrl+F3 is ESC [ 1 ; 5 R); `text` is that key
    StringCut,    // the first kStringLimit bytes of a terminal string that goes on
};

struct DecodedKey {
    std::string text; // "" with used == 0: more bytes are needed to decide
    std::size_t used; // bytes of the input that make up this key
    KeyKind kind = KeyKind::Key;
    int row = 0, column = 0; // of a CursorReport, from 1
};

// The longest terminal string (DCS, OSC, APC, PM, SOS) decoded as one key; the rest of a
// longer one is for the reader to drop up to its end.
constexpr std::size_t kStringLimit = 4096;

// Decodes the first key at the front of `bytes`. When the front could still
// grow into a longer sequence, returns used == 0 unless `timedOut`, which says
// no further byte came within the short wait: then it decides with what it has
// (a lone ESC is Escape, a truncated sequence an unknown key).
DecodedKey decodeKey(std::string_view bytes, bool timedOut);

// Where a terminal string whose content starts at `from` ends: the index behind its
// BEL, its ST (ESC \\) or the CAN or SUB that cancels it, or the index of an ESC that
// breaks it off (the start of what follows). npos while the bytes hold no end yet, an
// ESC as the very last byte included.
std::size_t findStringEnd(std::string_view bytes, std::size_t from);

// The PC extended key text: code 0 followed by the scan code.
inline std::string extendedKey(unsigned char scanCode) {
    return std::string{'\0', static_cast<char>(scanCode)};
}

namespace scan {
constexpr unsigned char F1 = 0x3B, F10 = 0x44, F11 = 0x85, F12 = 0x86;
constexpr unsigned char Home = 0x47, Up = 0x48, PgUp = 0x49, Left = 0x4B, Right = 0x4D;
constexpr unsigned char End = 0x4F, Down = 0x50, PgDn = 0x51, Ins = 0x52, Del = 0x53;
} // namespace scan
