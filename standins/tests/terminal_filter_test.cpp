#include "standins/run/terminal_filter.h"

#include <gtest/gtest.h>

TEST(StandinTerminalFilter, OnlyTextAndTheProgressLinesMovementsPass) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"Receiving: plain.txt\r\n", "Receiving: plain.txt\r\n"},
        {"Bytes received:  1024/ 2048\r\b\t", "Bytes received:  1024/ 2048\r\b\t"},
        {"\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",
         "\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
        // A title set by a peer's file name: OSC to BEL, and to ST.
        {"a\x1b]2;owned\x07"
         "b.txt",
         "ab.txt"},
        {"a\x1b]0;x\x1b\\b", "ab"},
        {"a\x1bP+q\x1b\\b\x1b_apc\x07"
         "c",
         "abc"},
        // Colours, screen clearing, private modes, key redefinitions: dropped.
        {"\x1b[31mred\x1b[0m\x1b[2J\x1b[?1049h\x1b[1;1H", "red"},
        // Requests the terminal would answer on the line's behalf.
        {"\x1b[5n\x1b[6n\x1b[c\x1b[>0c", ""},
        // The progress line's own movements pass.
        {"\x1b[K50%\x1b[3D\x1b[1A\x1b[12G", "\x1b[K50%\x1b[3D\x1b[1A\x1b[12G"},
        // Two-byte escapes, character sets, other controls, C1 in both forms.
        {"\x1b"
         "c\x1b(0x\x1b"
         "7y\x07\x01\x7f\x9b"
         "31m\xc2\x9b"
         "z",
         "xy31mz"},
        // A sequence cut short by a line end gives up the sequence, not the line end.
        {"\x1b[12\nnext", "\nnext"},
        {"\xc3\n", "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        OutputFilter whole;
        EXPECT_EQ(filterTerminalOutput(whole, c.in), c.out);
        // Byte by byte, as a pipe may hand it over.
        OutputFilter split;
        std::string pieces;
        for (char b : c.in)
            pieces += filterTerminalOutput(split, std::string_view(&b, 1));
        EXPECT_EQ(pieces, c.out);
    }
}
