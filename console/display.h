// The text screen: colours in PC numbers, clearing, the bell.
#pragma once
#include <cstddef>
#include <cstring>
#include <string>

void clearScreen();
// How many times the screen was cleared so far.
unsigned long screenClears();
void setColours(int foreground, int background);
void beep();

struct Colours {
    int foreground;
    int background;
};
Colours currentColours();

// SGR sequence for a PC attribute: foreground 0-15, background 0-7, bit 7 blink.
std::string sgrForAttribute(unsigned char attribute);
// The same bytes put at `out`, which has room for kSgrMaxBytes; returns how many. The paint
// calls it at every change of colour: one copy of the sequence's form, its three digits put
// in (a table of all 256 sequences would be a page more to touch at the start).
inline constexpr std::size_t kSgrMaxBytes = 12;
inline std::size_t putSgrForAttribute(char* out, unsigned char attribute) {
    // The PC's colour order (black, blue, green, cyan, red, magenta, brown, grey) in ANSI's.
    constexpr char kAnsiDigit[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};
    std::memcpy(out, "\x1b[0;30;40;5m", kSgrMaxBytes);
    out[4] = (attribute & 8) != 0 ? '9' : '3';
    out[5] = kAnsiDigit[attribute & 7];
    out[8] = kAnsiDigit[(attribute >> 4) & 7];
    if ((attribute & 0x80) != 0) return kSgrMaxBytes; // blink: ";5m" stays
    out[9] = 'm';
    return 10;
}
std::string sgrForColours(int foreground, int background);
