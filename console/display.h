// The text screen: colours in PC numbers, clearing, the bell.
#pragma once
#include <cstddef>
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
// The same bytes put at `out`, which has room for kSgrMaxBytes; returns how many.
inline constexpr std::size_t kSgrMaxBytes = 12;
std::size_t putSgrForAttribute(char* out, unsigned char attribute);
std::string sgrForColours(int foreground, int background);
