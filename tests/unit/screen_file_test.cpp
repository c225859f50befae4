/*
 * Takes a text screen through its forms: a UTF-8 text and a colour description are placed on a
 * Page, which is then written as an image file or as terminal text and, for most forms, read back.
 * A Page holds 25 rows of 80 cells, each a code page 437 character byte followed by an attribute
 * byte. Text and colours are placed by separate calls that each leave the other's bytes alone.
 * Placing returns an empty optional on success and otherwise a Problem with line, column and
 * message.
 */
#include "console/cp437.h"
#include "console/display.h"
#include "tools/screen_colours.h"
#include "tools/screen_image.h"
#include "tools/screen_text.h"
#include "tools/text_form.h"

#include <gtest/gtest.h>

namespace {

// Each cell takes two bytes, the character first: row 1, column 8 is cell 88, at byte 176.
unsigned char charAt(const Page& page, int row, int column) {
    return page[static_cast<std::size_t>(row * 80 + column) * 2];
}
unsigned char attrAt(const Page& page, int row, int column) {
    return page[static_cast<std::size_t>(row * 80 + column) * 2 + 1];
}

std::string lines(int count, const std::string& line) {
    std::string s;
    for (int i = 0; i < count; ++i)
        s += line + "\n";
    return s;
}

} // namespace

TEST(ScreenText, PlacesCharactersAndReadsThemBack) {
    std::string text = "╔══╗ Kestra\n"
                       "║░▒║ café ☺\n"
                       "\n"
                       "╚══╝\n";
    Page page = blankPage();
    ASSERT_FALSE(placeText(text, page));
    EXPECT_EQ(charAt(page, 0, 0), 201);
    EXPECT_EQ(charAt(page, 0, 5), 'K');
    EXPECT_EQ(charAt(page, 1, 1), 176);
    EXPECT_EQ(charAt(page, 1, 8), 130); // é
    EXPECT_EQ(charAt(page, 1, 10), 1);  // ☺
    EXPECT_EQ(charAt(page, 1, 11), ' ');
    EXPECT_EQ(charAt(page, 3, 3), 188);
    EXPECT_EQ(charAt(page, 24, 79), ' ');
    EXPECT_EQ(attrAt(page, 0, 0), kDefaultAttribute); // characters only
    // Reading back drops the blanks at the end of each row but still gives all 25 rows, so the 21
    // unused ones return as empty lines.
    EXPECT_EQ(plainText(page), text + lines(21, ""));
}

TEST(ScreenText, FullScreenWithCrLfAndMark) {
    std::string row(80, 'x');
    // The three leading bytes are a UTF-8 byte order mark, which must not take up a cell. The last
    // row has no line break, so the text is exactly 25 rows.
    std::string text = "\xEF\xBB\xBF" + row + "\r\n";
    for (int i = 1; i < 25; ++i)
        text += row + (i < 24 ? "\r\n" : "");
    Page page = blankPage();
    ASSERT_FALSE(placeText(text, page));
    EXPECT_EQ(charAt(page, 0, 0), 'x');
    EXPECT_EQ(charAt(page, 24, 79), 'x');
}

TEST(ScreenText, RefusesWhatNoScreenCanHold) {
    // Lines and columns count from 1, and columns count characters, not bytes: the snowman is the
    // fourth character of its line. Column 0 goes with a line that is itself one too many.
    struct Case {
        std::string text;
        int line, column;
        const char* says;
    } cases[] = {
        {"ok\nab ☃ cd\n", 2, 4, "\"☃\" (U+2603) has no code page 437 form"},
        {"€", 1, 1, "U+20AC"},
        {"e\u0301", 1, 2, "U+0301"}, // a combining accent has no cell of its own
        {"ab\tc", 1, 3, "tab"},
        {"a\rb", 1, 2, "U+000D"},
        {"ab\xC3(", 1, 3, "not UTF-8"},
        {"\xED\xA0\x80", 1, 1, "not UTF-8"}, // a surrogate
        {std::string(80, '-') + "\n" + std::string(81, '-'), 2, 81, "longer than 80"},
        {lines(25, "x") + "x", 26, 0, "more than 25 lines"},
        {lines(26, ""), 26, 0, "more than 25 lines"},
    };
    for (const Case& c : cases) {
        Page page = blankPage();
        std::optional<Problem> problem = placeText(c.text, page);
        // Must stop the test when there is no problem, because the lines below look into it.
        ASSERT_TRUE(problem) << c.text;
        EXPECT_EQ(problem->line, c.line) << c.text;
        EXPECT_EQ(problem->column, c.column) << c.text;
        EXPECT_NE(problem->message.find(c.says), std::string::npos) << problem->message;
    }
}

TEST(ScreenColours, LegendAndGridGiveTheAttributes) {
    std::string description = "# title bar\n"
                              "default = white on blue\n"
                              "T = yellow on blue\n"
                              "k = 0 on 7\n"
                              "  * = lightred on black blink   \n"
                              "= = 15 on 4\n"
                              "grid\n"
                              "TTT  k\n"
                              "\n" +
                              std::string(79, ' ') + "*\n" + "==\n";
    Page page = blankPage();
    page[0] = 'Q';
    ASSERT_FALSE(placeColours(description, page));
    EXPECT_EQ(page[0], 'Q'); // colours only
    // The background goes in the high four bits and the foreground in the low four: yellow (14) on
    // blue (1) is 1E. Blink adds 80 hex, so light red on black becomes 8C.
    EXPECT_EQ(attrAt(page, 0, 0), 0x1E);
    EXPECT_EQ(attrAt(page, 0, 2), 0x1E);
    EXPECT_EQ(attrAt(page, 0, 3), 0x1F); // a blank in the grid
    EXPECT_EQ(attrAt(page, 0, 5), 0x70);
    // Blanks in the grid, short or empty grid lines and missing ones all take the default colour.
    EXPECT_EQ(attrAt(page, 0, 6), 0x1F); // past the end of the grid line
    EXPECT_EQ(attrAt(page, 1, 0), 0x1F);
    EXPECT_EQ(attrAt(page, 2, 79), 0x8C);
    EXPECT_EQ(attrAt(page, 3, 1), 0x4F);
    EXPECT_EQ(attrAt(page, 24, 79), 0x1F); // past the last grid line
}

TEST(ScreenColours, WithoutALegendEverythingIsLightGreyOnBlack) {
    // Starts from another colour, so an attribute left untouched would be noticed.
    Page page = blankPage(0x4E);
    ASSERT_FALSE(placeColours("", page));
    for (int row = 0; row < 25; ++row)
        for (int column = 0; column < 80; ++column)
            ASSERT_EQ(attrAt(page, row, column), 0x07);
}

TEST(ScreenColours, RefusesFaultyDescriptions) {
    struct Case {
        std::string description;
        int line, column;
        const char* says;
    } cases[] = {
        {"A = white\ngrid\nAAB\n", 3, 3, "key \"B\" is not in the legend"},
        {"A = pink on blue\n", 1, 5, "\"pink\" is not a colour"},
        {"A = white on yellow\n", 1, 14, "eight dark colours"},
        {"A = white on 9\n", 1, 14, "eight dark colours"},
        {"A = 16\n", 1, 5, "not a colour"},
        {"A = white on\n", 1, 11, "must follow"},
        {"A = white blue\n", 1, 11, "not understood"},
        {"A white\n", 1, 2, "expected \"=\""},
        {"A = red\nA = blue\n", 2, 1, "already in the legend"},
        {"ab = red\n", 1, 2, "expected \"=\""},
        {"A = red\ngrid\n" + std::string(81, 'A') + "\n", 3, 81, "longer than 80"},
        {"A = red\ngrid\n" + lines(26, "A"), 28, 1, "more than 25"},
    };
    for (const Case& c : cases) {
        Page page = blankPage();
        std::optional<Problem> problem = placeColours(c.description, page);
        ASSERT_TRUE(problem) << c.description;
        EXPECT_EQ(problem->line, c.line) << c.description;
        EXPECT_EQ(problem->column, c.column) << c.description;
        EXPECT_NE(problem->message.find(c.says), std::string::npos) << problem->message;
    }
}

TEST(ScreenColours, DescriptionOfAPageReadsBackToItsAttributes) {
    Page page = blankPage(0x17);
    for (int column = 0; column < 80; ++column)
        page[static_cast<std::size_t>(column) * 2 + 1] = 0x4F;
    page[(24 * 80 + 79) * 2 + 1] = 0x9E;
    page[(12 * 80 + 40) * 2 + 1] = 0x00;
    std::optional<std::string> description = describeColours(page);
    ASSERT_TRUE(description);
    // 0x17 fills 1918 of the 2000 cells and is expected as the default; the other three attributes
    // have to come through the legend and grid.
    EXPECT_NE(description->find("default = lightgrey on blue\n"), std::string::npos);
    Page back = blankPage();
    ASSERT_FALSE(placeColours(*description, back)) << *description;
    // Both pages hold only blank characters, so comparing them whole comes down to comparing the
    // attributes.
    EXPECT_EQ(back, page);
}

TEST(ScreenImage, HeaderThenTheCellsRowByRow) {
    Page page = blankPage();
    ASSERT_FALSE(placeText("Hi\n\n\n ░", page));
    ASSERT_FALSE(placeColours("A = yellow on blue blink\ngrid\nA", page));
    std::string file = imageFile(page);
    // Seven header bytes and 25 * 80 * 2 = 4000 bytes of cells.
    ASSERT_EQ(file.size(), 4007u);
    // An identification byte, then segment B800, offset 0 and length 0FA0 (4000), each with its
    // low byte first. The explicit size is needed because the literal contains zero bytes.
    EXPECT_EQ(file.substr(0, 7), std::string("\xFD\x00\xB8\x00\x00\xA0\x0F", 7));
    EXPECT_EQ(file.substr(7, 4), std::string("H\x9Ei\x07", 4));
    EXPECT_EQ(static_cast<unsigned char>(file[7 + (3 * 80 + 1) * 2]), 176);
    EXPECT_EQ(file.substr(7), std::string(page.begin(), page.end()));
}

TEST(ScreenImage, ReadsBackWhatItWrote) {
    Page page = blankPage();
    ASSERT_FALSE(placeText("╔═╗ A\n║☺║\n", page));
    ASSERT_FALSE(placeColours("x = red on cyan blink\ngrid\n  x", page));
    ImageRead read = readImage(imageFile(page));
    EXPECT_EQ(read.problem, "");
    EXPECT_TRUE(read.notes.empty());
    EXPECT_EQ(read.page, page);
    EXPECT_EQ(plainText(read.page), "╔═╗ A\n║☺║\n" + lines(23, ""));
}

TEST(ScreenImage, ShowsWhatOtherFilesPlaceOnTheVisiblePage) {
    // Builds the seven header bytes from numbers, so each case below can name its own address and
    // length.
    auto header = [](int id, int segment, int offset, int length) {
        return std::string{static_cast<char>(id),           static_cast<char>(segment & 0xFF),
                           static_cast<char>(segment >> 8), static_cast<char>(offset & 0xFF),
                           static_cast<char>(offset >> 8),  static_cast<char>(length & 0xFF),
                           static_cast<char>(length >> 8)};
    };
    // One row, the second, from a file that names B800:00A0.
    ImageRead row = readImage(header(0xFD, 0xB800, 160, 4) + "H\x4Fi\x4F" + "junk");
    EXPECT_EQ(row.problem, "");
    EXPECT_EQ(charAt(row.page, 1, 0), 'H');
    EXPECT_EQ(attrAt(row.page, 1, 1), 0x4F);
    EXPECT_EQ(charAt(row.page, 0, 0), ' '); // untouched: a cleared screen
    EXPECT_EQ(attrAt(row.page, 0, 0), kDefaultAttribute);
    EXPECT_EQ(row.notes.size(), 2u); // the address, and the bytes after the image

    // The same cells through another segment:offset pair, under another identification.
    ImageRead same = readImage(header(0x00, 0xB80A, 0, 4) + "H\x4Fi\x4F");
    EXPECT_EQ(same.page, row.page);

    // Bytes below display memory are dropped; the rest lands from its start.
    ImageRead below = readImage(header(0xFD, 0xB7FF, 14, 4) + "abcd");
    EXPECT_EQ(charAt(below.page, 0, 0), 'c');

    // Beyond the visible page: nothing to show.
    ImageRead hidden = readImage(header(0xFD, 0xB900, 0, 2) + "zz");
    EXPECT_EQ(hidden.page, blankPage());
    EXPECT_NE(hidden.notes.back().find("nothing lands"), std::string::npos);
}

TEST(ScreenImage, RefusesFilesThatKestraCannotLoad) {
    EXPECT_NE(readImage("\xFD\x00\xB8").problem.find("header"), std::string::npos);
    std::string shortImage("\xFD\x00\xB8\x00\x00\xA0\x0F", 7);
    EXPECT_EQ(readImage(shortImage + "ab").problem,
              "the header names 4000 image bytes, the file holds 2");
}

TEST(TextForm, RowsOfUtf8WithColoursAndNoBreakAfterTheLast) {
    Page page = blankPage();
    ASSERT_FALSE(placeText("╔═ S\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n       ■", page));
    ASSERT_FALSE(placeColours("T = yellow on blue\ngrid\nTTT", page));
    std::string form = textForm(page);
    // The colour is set at the start of the row and again where it changes. The third cell is a
    // blank, yet it belongs to the coloured run because the grid marks it.
    std::string first = sgrForAttribute(0x1E) + "╔═ " + sgrForAttribute(0x07) + "S" +
                        std::string(76, ' ') + "\x1b[0m\r\n";
    EXPECT_EQ(form.substr(0, first.size()), first);
    std::string last = sgrForAttribute(0x07) + "       ■" + std::string(72, ' ') + "\x1b[0m";
    ASSERT_GE(form.size(), last.size());
    EXPECT_EQ(form.substr(form.size() - last.size()), last);
    // 25 rows need 24 breaks between them; one more after the last would scroll a 25-row screen.
    std::size_t breaks = 0;
    for (std::size_t at = form.find("\r\n"); at != std::string::npos;
         at = form.find("\r\n", at + 1))
        ++breaks;
    EXPECT_EQ(breaks, 24u);
    EXPECT_EQ(form.find('\n', form.rfind("\r\n") + 2), std::string::npos);
}
