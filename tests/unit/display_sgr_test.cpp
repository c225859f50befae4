/*
 * Checks the escape sequences that set PC text colours on an ANSI terminal.
 */
#include "console/display.h"

#include <gtest/gtest.h>

// PC and ANSI numbers swap red and blue: 1 on 4 becomes 34;41. Foregrounds from 8 up use the
// bright range, so 9 gives 94.
TEST(SgrForColours, PcColourNumbersInAnsiOrder) {
    struct Case {
        int foreground, background;
        const char* sgr;
    } cases[] = {
        {7, 0, "\x1b[0;37;40m"},  {0, 7, "\x1b[0;30;47m"},  {1, 4, "\x1b[0;34;41m"},
        {4, 1, "\x1b[0;31;44m"},  {3, 6, "\x1b[0;36;43m"},  {6, 3, "\x1b[0;33;46m"},
        {2, 5, "\x1b[0;32;45m"},  {5, 2, "\x1b[0;35;42m"},  {8, 0, "\x1b[0;90;40m"},
        {9, 0, "\x1b[0;94;40m"},  {12, 0, "\x1b[0;91;40m"}, {14, 1, "\x1b[0;93;44m"},
        {15, 7, "\x1b[0;97;47m"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sgrForColours(c.foreground, c.background), c.sgr)
            << c.foreground << " on " << c.background;
}

// The low nibble is the foreground, the next three bits the background, and the top bit blink:
// 0x8C gives 91;40;5.
TEST(SgrForAttribute, NibblesAndBlink) {
    struct Case {
        unsigned char attribute;
        const char* sgr;
    } cases[] = {
        {0x07, "\x1b[0;37;40m"}, {0x1F, "\x1b[0;97;44m"},   {0x4E, "\x1b[0;93;41m"},
        {0x70, "\x1b[0;30;47m"}, {0x8C, "\x1b[0;91;40;5m"}, {0xF1, "\x1b[0;34;47;5m"},
        {0x36, "\x1b[0;33;46m"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sgrForAttribute(c.attribute), c.sgr) << int(c.attribute);
}
