// The text screen: colours in PC numbers, clearing, the bell.
#pragma once
#include <array>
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
// The same bytes put at `out`, which has room for kSgrMaxBytes; returns how many. Made
// once for every attribute, at compile time: the paint copies them.
inline constexpr std::size_t kSgrMaxBytes = 12;
struct SgrSequence {
    char bytes[kSgrMaxBytes];
    unsigned char length;
};
extern const std::array<SgrSequence, 256> kSgrForAttribute;
inline std::size_t putSgrForAttribute(char* out, unsigned char attribute) {
    const SgrSequence& sgr = kSgrForAttribute[attribute];
    std::memcpy(out, sgr.bytes, kSgrMaxBytes);
    return sgr.length;
}
std::string sgrForColours(int foreground, int background);
