#include "console/display.h"

#include "console/display_memory.h"
#include "console/output.h"

namespace {
Colours current{7, 0};
unsigned long clears = 0;

// PC colour order (black, blue, green, cyan, red, magenta, brown, grey) to ANSI order.
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Every sequence starts from the default rendition, so nothing of an earlier one stays.
// Both colours always take two digits, so the bytes are put in place without formatting.
std::size_t putSgr(char* out, int foreground, int background, bool blink) {
    foreground &= 15;
    background &= 7;
    const int fg = (foreground < 8 ? 30 : 90) + kAnsiColour[foreground & 7];
    const int bg = 40 + kAnsiColour[background];
    char* p = out;
    for (char c : {'\x1b', '[', '0', ';', static_cast<char>('0' + fg / 10),
                   static_cast<char>('0' + fg % 10), ';', '4', static_cast<char>('0' + bg % 10)})
        *p++ = c;
    if (blink) {
        *p++ = ';';
        *p++ = '5';
    }
    *p++ = 'm';
    return static_cast<std::size_t>(p - out);
}

std::string sgr(int foreground, int background, bool blink) {
    char bytes[kSgrMaxBytes];
    return std::string(bytes, putSgr(bytes, foreground, background, blink));
}

} // namespace

// Held back: the screen painted next goes out with it in one write.
// Display memory is cleared too, as on a PC: an image painted later shows nothing of
// an earlier screen.
void clearScreen() {
    unsigned char* memory = displayMemory();
    const auto attribute =
        static_cast<unsigned char>((current.background & 7) << 4 | (current.foreground & 15));
    for (std::size_t cell = 0; cell < kPageBytes; cell += 2) {
        memory[cell] = ' ';
        memory[cell + 1] = attribute;
    }
    noteDisplayMemoryChange();
    holdClear(sgrForColours(current.foreground, current.background));
    ++clears;
}

unsigned long screenClears() {
    return clears;
}

// What is written next is in these colours; nothing shown changes.
void setColours(int foreground, int background) {
    current = {foreground, background};
    holdRendition(sgrForColours(foreground, background));
}

void beep() {
    writeOut("\a");
}

Colours currentColours() {
    return current;
}

std::string sgrForAttribute(unsigned char attribute) {
    return sgr(attribute & 15, (attribute >> 4) & 7, (attribute & 0x80) != 0);
}

std::string sgrForColours(int foreground, int background) {
    return sgr(foreground, background, false);
}
