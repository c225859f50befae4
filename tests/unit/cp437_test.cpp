/*
 * Checks the mapping between code page 437 bytes and Unicode in both directions. One test sends
 * the 256 bytes through cp437ToUtf8, decodes the result with a strict local decoder and expects
 * unicodeToCp437 to return the same byte; the others pin known glyphs, refusals and alternative
 * code points.
 */
#include "console/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// One code point from a UTF-8 text that holds exactly one; 0xFFFFFFFF otherwise.
char32_t onlyCodePoint(std::string_view s) {
    if (s.empty()) return 0xFFFFFFFF;
    auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    if (b(0) < 0x80) return s.size() == 1 ? b(0) : 0xFFFFFFFF;
    // The lead byte gives the length of the sequence, and a text of another length is refused.
    std::size_t n = b(0) >= 0xF0 ? 4 : b(0) >= 0xE0 ? 3 : 2;
    if (s.size() != n) return 0xFFFFFFFF;
    // Keeps the payload bits of the lead byte: the mask is 0x1F for two bytes, 0x0F for three and
    // 0x07 for four. For E2 98 BA, cp goes from 0x2 to 0x98 to 0x263A.
    char32_t cp = b(0) & (0x7F >> n);
    for (std::size_t i = 1; i < n; ++i) {
        if ((b(i) & 0xC0) != 0x80) return 0xFFFFFFFF;
        cp = cp << 6 | (b(i) & 0x3F);
    }
    return cp;
}

} // namespace

TEST(Cp437, EveryByteIsOnePaintableCodePointAndComesBack) {
    std::set<char32_t> seen;
    for (int c = 0; c < 256; ++c) {
        char32_t cp = onlyCodePoint(cp437ToUtf8(static_cast<unsigned char>(c)));
        ASSERT_NE(cp, 0xFFFFFFFF) << c;
        // A terminal paints a cell for it: no C0 or C1 control, no DEL.
        EXPECT_FALSE(cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) << c;
        EXPECT_TRUE(seen.insert(cp).second) << "two bytes share U+" << std::hex << unsigned(cp);
        EXPECT_EQ(unicodeToCp437(cp), c);
    }
}

TEST(Cp437, KnownGlyphs) {
    struct Case {
        unsigned char byte;
        const char* utf8;
    } cases[] = {
        {0, "\u00A0"}, {1, "☺"},   {3, "♥"},   {7, "•"},   {10, "◙"},  {13, "♪"},
        {26, "→"},     {27, "←"},  {31, "▼"},  {' ', " "}, {'A', "A"}, {'~', "~"},
        {127, "⌂"},    {128, "Ç"}, {155, "¢"}, {158, "₧"}, {176, "░"}, {179, "│"},
        {186, "║"},    {196, "─"}, {201, "╔"}, {205, "═"}, {219, "█"}, {223, "▀"},
        {224, "α"},    {225, "ß"}, {227, "π"}, {236, "∞"}, {251, "√"}, {254, "■"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cp437ToUtf8(c.byte), c.utf8) << int(c.byte);
}

// Byte 7 has a glyph, but code point 7 is not that glyph and gives -1. 0x110000 lies just past the
// end of Unicode.
TEST(Cp437, CodePointsWithoutAForm) {
    for (char32_t cp : {0x00u, 0x07u, 0x09u, 0x0Au, 0x7Fu, 0x00F8u, 0x20ACu, 0x2603u, 0x4E2Du,
                        0x1F600u, 0x110000u})
        EXPECT_EQ(unicodeToCp437(cp), -1) << std::hex << unsigned(cp);
}

TEST(Cp437, OtherSpellingsOfTheSameGlyph) {
    // Several code points may lead to one byte, but the way back gives one form: 225 is painted as
    // ß.
    EXPECT_EQ(unicodeToCp437(U'β'), 225); // sharp s is drawn as beta
    EXPECT_EQ(unicodeToCp437(U'μ'), 230);
    EXPECT_EQ(unicodeToCp437(U'\u2126'), 234); // ohm sign
}
