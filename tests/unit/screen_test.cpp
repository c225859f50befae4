/*
 * Checks reading the header of a screen image, clipping it to display memory, painting a page as
 * terminal sequences, and loading image files. Small helpers build image files and the expected
 * sequences, so the tests compare whole output strings byte for byte. The painter tests work on a
 * buffer of their own, while the loading tests share the process's display memory, which is filled
 * with '#' before each of them. Expected paints are computed from the memory and colours of the
 * moment, so they must be asked for once memory holds the state under test. Loads that end the run
 * happen in a child.
 */
#include "console/cp437.h"
#include "console/display.h"
#include "console/screen.h"
#include "console/terminal.h"

#include "scratch_directory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The length goes into the header as given and is not taken from bytes, so a test can claim more
// or fewer bytes than it supplies.
std::string image(std::uint8_t id, std::uint16_t segment, std::uint16_t offset,
                  std::uint16_t length, std::string_view bytes) {
    // The braces give a string of exactly seven characters, zero bytes included. The words are
    // stored low byte first: segment 0xB800 becomes 00 B8.
    std::string file = {static_cast<char>(id),           static_cast<char>(segment & 0xFF),
                        static_cast<char>(segment >> 8), static_cast<char>(offset & 0xFF),
                        static_cast<char>(offset >> 8),  static_cast<char>(length & 0xFF),
                        static_cast<char>(length >> 8)};
    return file + std::string(bytes);
}

// ESC 7 and ESC 8: save and restore the cursor.
const std::string kSave = "\0337", kRestore = "\0338";

// Rows and columns count from 1 here, while the tests' cells count from 0: cell (2, 5) is cup(3,
// 6).
std::string cup(int row, int column) {
    return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

std::string glyph(char c) {
    return std::string(cp437ToUtf8(static_cast<unsigned char>(c)));
}

unsigned char currentAttribute() {
    Colours c = currentColours();
    // Background in the high four bits, foreground in the low four: 1 and 15 give 0x1F.
    return static_cast<unsigned char>(c.background << 4 | c.foreground);
}

} // namespace

TEST(ImageHeader, LittleEndianFields) {
    const unsigned char bytes[] = {0xFD, 0x00, 0xB8, 0x34, 0x12, 0xA0, 0x0F};
    ImageHeader h = parseImageHeader(bytes);
    EXPECT_EQ(h.identification, 0xFD);
    EXPECT_EQ(h.segment, 0xB800);
    EXPECT_EQ(h.offset, 0x1234);
    EXPECT_EQ(h.length, 0x0FA0);
}

// An address is segment * 16 + offset, and display memory spans 0xB8000 up to but not including
// 0xC0000. For "partly before", 0xB7FF:0 is 0xB7FF0, so the first 16 of 32 bytes fall below the
// start and the other 16 land at offset 0.
TEST(ClipImage, KeepsOnlyWhatLandsInDisplayMemory) {
    struct Case {
        const char* name;
        std::uint16_t segment, offset;
        std::size_t length;
        Placement expected;
    } cases[] = {
        {"page 0", 0xB800, 0, 4000, {0, 0, 4000}},
        {"same address, other segment", 0xB000, 0x8000, 2, {0, 0, 2}},
        {"last bytes", 0xB800, 0x7FF0, 16, {0x7FF0, 0, 16}},
        {"partly before", 0xB7FF, 0, 32, {0, 16, 16}},
        {"partly after", 0xB800, 0x7FF0, 32, {0x7FF0, 0, 16}},
        {"over both ends", 0xB7FF, 0, 0xFFFF, {0, 16, 0x8000}},
        {"offset and length past 64 KiB do not wrap", 0xA800, 0xFFF0, 0x20, {0, 16, 16}},
        {"wholly before, ending at the start", 0xB000, 0, 0x8000, {0, 0, 0}},
        {"wholly after", 0xC000, 0, 100, {0, 0, 0}},
        {"above 1 MiB, no wrap to low memory", 0xFFFF, 0x0010, 0xFFFF, {0, 0, 0}},
        {"highest address", 0xFFFF, 0xFFFF, 0xFFFF, {0, 0, 0}},
        {"length 0", 0xB800, 0, 0, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        Placement p = clipImage(c.segment, c.offset, c.length);
        EXPECT_EQ(p.count, c.expected.count) << c.name;
        // With a count of 0 nothing is copied, so the two offsets carry no meaning and are left
        // unchecked.
        if (c.expected.count != 0) {
            EXPECT_EQ(p.memoryOffset, c.expected.memoryOffset) << c.name;
            EXPECT_EQ(p.imageOffset, c.expected.imageOffset) << c.name;
        }
    }
}

class PaintPage : public ::testing::Test {
  protected:
    void SetUp() override { std::memset(memory, 0, sizeof memory); }
    void put(int row, int column, char c, unsigned char attribute) {
        // A cell is two bytes, character then attribute, and a row is 80 cells whatever the width
        // of the terminal. Cell (2, 5) starts at (2 * 80 + 5) * 2 = 330.
        memory[(row * 80 + column) * 2] = static_cast<unsigned char>(c);
        memory[(row * 80 + column) * 2 + 1] = attribute;
    }
    // Byte offset of a cell's character. As the end of a range it is exclusive, so at(2, 8) stops
    // after column 7.
    static std::size_t at(int row, int column) { return (row * 80 + column) * 2; }
    unsigned char memory[kDisplaySize];
};

TEST_F(PaintPage, CellsWithTheirColoursThenCursorAndColoursBack) {
    put(2, 5, 'A', 0x1F);
    put(2, 6, 'B', 0x1F);
    put(2, 7, '\x01', 0xCE);
    // B has the colours of A, so only the third cell brings a new colour sequence. The last
    // argument is the attribute set again after the cursor is restored.
    EXPECT_EQ(paintPage(memory, at(2, 5), at(2, 8), 80, 25, 0x07),
              kSave + cup(3, 6) + sgrForAttribute(0x1F) + glyph('A') + glyph('B') +
                  sgrForAttribute(0xCE) + glyph('\x01') + kRestore + sgrForAttribute(0x07));
}

TEST_F(PaintPage, AHalfTouchedCellIsPainted) {
    put(0, 0, 'X', 0x70);
    put(0, 1, 'Y', 0x70);
    // Bytes 1 and 2 are the attribute of X and the character of Y. The range touches only half of
    // each cell, yet both are painted whole.
    EXPECT_EQ(paintPage(memory, 1, 3, 80, 25, 0x07), kSave + cup(1, 1) + sgrForAttribute(0x70) +
                                                         glyph('X') + glyph('Y') + kRestore +
                                                         sgrForAttribute(0x07));
}

TEST_F(PaintPage, ClippedToTheTerminal) {
    put(0, 18, 'a', 0x07);
    put(0, 19, 'b', 0x07);
    // Column 20 is the first one outside a terminal of 20 columns, so this cell must not appear
    // between b and d.
    put(0, 20, 'c', 0x07);
    put(1, 0, 'd', 0x17);
    put(1, 1, 'e', 0x17);
    put(9, 19, 'f', 0x07);
    put(10, 0, 'g', 0x07);
    // From row 1, column 19 to row 2, column 2, on 20 columns and 10 rows.
    EXPECT_EQ(paintPage(memory, at(0, 18), at(1, 2), 20, 10, 0x1E),
              kSave + cup(1, 19) + sgrForAttribute(0x07) + glyph('a') + glyph('b') + cup(2, 1) +
                  sgrForAttribute(0x17) + glyph('d') + glyph('e') + kRestore +
                  sgrForAttribute(0x1E));
    // The range runs on into row 10, which a terminal of 10 rows does not have, so g is dropped
    // and f ends the paint.
    EXPECT_EQ(paintPage(memory, at(9, 19), at(10, 1), 20, 10, 0x07),
              kSave + cup(10, 20) + sgrForAttribute(0x07) + glyph('f') + kRestore +
                  sgrForAttribute(0x07));
    // When every cell of the range is clipped the result is empty, without even the save and
    // restore of the cursor.
    EXPECT_EQ(paintPage(memory, at(0, 20), at(0, 80), 20, 10, 0x07), "");
    EXPECT_EQ(paintPage(memory, at(10, 0), kPageBytes, 20, 10, 0x07), "");
}

TEST_F(PaintPage, RowsArePositionedNotWrapped) {
    // The last row begins with a cursor position, and nothing follows the bottom-right cell
    // but the restore: no line feed, no further character that would scroll the screen.
    put(23, 79, 'x', 0x07);
    // The row carries no colour sequence of its own: its attribute is the same 0x07 as that of x,
    // and moving to a new row does not make the painter send the colours again.
    std::string lastRow;
    for (int column = 0; column < 80; ++column) {
        put(24, column, static_cast<char>('a' + column % 26), 0x07);
        lastRow += glyph(static_cast<char>('a' + column % 26));
    }
    EXPECT_EQ(paintPage(memory, at(23, 79), kPageBytes, 80, 25, 0x07),
              kSave + cup(24, 80) + sgrForAttribute(0x07) + glyph('x') + cup(25, 1) + lastRow +
                  kRestore + sgrForAttribute(0x07));
}

TEST_F(PaintPage, OnlyPageZero) {
    // kPageBytes is the first offset behind the page, so this range has nothing to paint although
    // the memory there exists.
    EXPECT_EQ(paintPage(memory, kPageBytes, kPageBytes + 100, 80, 25, 0x07), "");
    EXPECT_EQ(paintPage(memory, 10, 10, 80, 25, 0x07), "");
}

// The paint cell by cell, as the rules above say it: each row positioned, the colours
// changed where they change, every glyph in its UTF-8 form.
std::string plainPaint(const unsigned char* memory, std::size_t first, std::size_t last,
                       int columns, int rows, unsigned char restore) {
    last = std::min(last, kPageBytes);
    // Rounds up, as first / 2 below rounds down, so a cell touched by half is included. For bytes
    // 3 to 2001 the cells are 1 to 1000.
    const std::size_t endCell = (last + 1) / 2;
    std::string out;
    bool painted = false;
    unsigned char attribute = 0;
    for (std::size_t cell = first / 2; cell < endCell; ++cell) {
        const int row = static_cast<int>(cell / 80), column = static_cast<int>(cell % 80);
        if (row >= rows || column >= columns) continue;
        if (!painted) out += kSave;
        // Rows are clipped only on the right, so column 0 is where each later row begins. The test
        // for the first cell covers a range that starts in mid-row.
        if (!painted || column == 0 || cell == first / 2) out += cup(row + 1, column + 1);
        // The first painted cell needs its colours even if its attribute is 0, the value the
        // variable starts with. The page with every byte in every colour begins with such a cell.
        if (!painted || memory[cell * 2 + 1] != attribute) {
            attribute = memory[cell * 2 + 1];
            out += sgrForAttribute(attribute);
        }
        painted = true;
        out += cp437ToUtf8(memory[cell * 2]);
    }
    return painted ? out + kRestore + sgrForAttribute(restore) : "";
}

// Plain text is painted four cells at a time: every glyph and colour change, at every place
// in such a group of four, comes out as the cell-by-cell paint has it.
TEST_F(PaintPage, TheSameBytesAsCellByCell) {
    // The seed is fixed, so the "random" page has the same contents in every run and a failure can
    // be repeated.
    unsigned random = 12345;
    auto next = [&random] { return (random = random * 1103515245 + 12345) >> 16; };
    struct Page {
        const char* name;
        std::function<void(int, int)> fill;
    };
    const Page pages[] = {
        {"plain text",
         [&](int r, int c) { put(r, c, static_cast<char>(' ' + (r * 80 + c) % 95), 0x1F); }},
        {"every byte in every colour",
         [&](int r, int c) {
             // The character changes with every cell and the attribute with every seventh, so
             // colour changes drift through the groups of four. The last cell gives 1999 / 7 =
             // 285, which the cast wraps to 29.
             put(r, c, static_cast<char>((r * 80 + c) % 256),
                 static_cast<unsigned char>((r * 80 + c) / 7));
         }},
        {"the edges of ASCII among text",
         [&](int r, int c) {
             // These are the bytes on both sides of the printable range, 0x20 to 0x7E. One stands
             // in every eleventh cell, and as 11 and 4 share no factor they reach every place in a
             // group: cells 0, 11, 22 and 33 are places 0, 3, 2 and 1.
             const char edges[] = {'\x00', '\x1f', ' ', '~', '\x7f', '\x80', '\xff', 'a'};
             put(r, c, (r * 80 + c) % 11 == 0 ? edges[(r + c) % 8] : 'x', 0x07);
         }},
        {"colour changes at every place",
         [&](int r, int c) { put(r, c, 'm', (r * 80 + c) % (r % 9 + 2) == 0 ? 0x4E : 0x07); }},
        {"random",
         [&](int r, int c) {
             // One draw decides both the character and the colour. Three values out of four give
             // printable text, 32 to 126, so that long plain runs are broken by odd bytes.
             const unsigned v = next();
             put(r, c, static_cast<char>(v % 4 == 0 ? v >> 8 : ' ' + v % 95),
                 static_cast<unsigned char>(v % 3 == 0 ? v >> 4 : 0x17));
         }},
    };
    // The ranges start and end on odd bytes as well as even ones, and the terminals are smaller
    // than, equal to and larger than the page. On 200 by 60 the paint still stops at the page's 80
    // by 25.
    const struct {
        std::size_t first, last;
        int columns, rows;
    } ranges[] = {{0, kPageBytes, 80, 25},
                  {1, kPageBytes, 80, 25},
                  {3, 2001, 80, 25},
                  {162, 171, 80, 25},
                  {7, 3999, 77, 23},
                  {0, kPageBytes, 5, 3},
                  {at(4, 75), at(7, 3), 80, 25},
                  {0, kPageBytes, 200, 60}};
    for (const Page& page : pages) {
        for (int r = 0; r < 25; ++r)
            for (int c = 0; c < 80; ++c)
                page.fill(r, c);
        for (const auto& range : ranges)
            EXPECT_EQ(paintPage(memory, range.first, range.last, range.columns, range.rows, 0x07),
                      plainPaint(memory, range.first, range.last, range.columns, range.rows, 0x07))
                << page.name << ", bytes " << range.first << " to " << range.last << " on "
                << range.columns << "x" << range.rows;
    }
}

class LoadScreenImage : public ScratchDirectory {
  protected:
    void SetUp() override {
        ScratchDirectory::SetUp();
        // A filler that the images do not contain where it matters shows which bytes a load left
        // alone.
        std::memset(displayMemory(), '#', kDisplaySize);
    }
    // Loads in this process, with what it writes to standard output caught.
    std::string load(const std::string& name) {
        return caught([&] { loadScreenImage(name); });
    }
    std::string repaint() {
        return caught([] { repaintScreen(); });
    }
    template <typename Action> std::string caught(Action action) {
        // Text still buffered from before would otherwise be written into the file. The flush
        // after the action is needed for the opposite reason: its text must reach the file before
        // standard output is put back.
        fflush(stdout);
        int saved = dup(1);
        // The open below neither creates nor truncates, so the file must be there and empty
        // beforehand.
        writeFile("out", "");
        int out = open("out", O_WRONLY);
        dup2(out, 1);
        close(out);
        action();
        fflush(stdout);
        dup2(saved, 1);
        close(saved);
        std::ifstream in("out", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Reads display memory, the terminal size and the colours when called, so call it after the
    // load and before anything else changes them.
    std::string expectedPaint(std::size_t first, std::size_t last) {
        TerminalSize size = terminalSize();
        return paintPage(displayMemory(), first, last, size.columns, size.rows, currentAttribute());
    }
    std::string memoryAt(std::size_t offset, std::size_t count) {
        return std::string(reinterpret_cast<char*>(displayMemory()) + offset, count);
    }
};

TEST_F(LoadScreenImage, PlacesTheImageAndPaintsIt) {
    // The literal is split because a hex escape takes all the hex digits that follow: "\x1fB"
    // would be a single escape. The header claims 4 bytes, so the trailing text is not part of the
    // image.
    writeFile("screen.bsv", image(0xFD, 0xB800, 160, 4,
                                  "A\x1f"
                                  "B\x4e") +
                                "trailing bytes");
    const std::string out = load("screen.bsv");
    EXPECT_EQ(memoryAt(158, 8), "##A\x1f"
                                "B\x4e##");
    EXPECT_EQ(out, expectedPaint(160, 164));
    // Two empty strings would satisfy the comparison above, so this makes sure that something was
    // painted.
    EXPECT_NE(out, "");
}

TEST_F(LoadScreenImage, AnyIdentificationAndClippedAddresses) {
    std::string bytes;
    for (int i = 0; i < 32; ++i)
        bytes.push_back(static_cast<char>('a' + i % 26));
    writeFile("before.bsv", image(0x00, 0xB7FF, 0, 32, bytes));
    const std::string out = load("before.bsv");
    EXPECT_EQ(out, expectedPaint(0, 16));
    // The first 16 bytes lie below display memory. The other 16 fill it from offset 0, and the
    // byte after them is still '#'.
    EXPECT_EQ(memoryAt(0, 17), bytes.substr(16) + "#");

    writeFile("after.bsv", image(0x42, 0xB800, 0x7FF8, 32, bytes));
    EXPECT_EQ(load("after.bsv"), "") << "outside page 0: nothing painted";
    // Only 8 bytes fit between 0x7FF8 and the end at 0x8000.
    EXPECT_EQ(memoryAt(0x7FF0, 16), "########" + bytes.substr(0, 8));

    std::memset(displayMemory(), '#', kDisplaySize);
    writeFile("outside.bsv", image(0xFD, 0xC000, 0, 32, bytes));
    EXPECT_EQ(load("outside.bsv"), "");
    EXPECT_EQ(memoryAt(0, kDisplaySize), std::string(kDisplaySize, '#'));

    writeFile("empty.bsv", image(0xFD, 0xB800, 0, 0, ""));
    EXPECT_EQ(load("empty.bsv"), "");
}

// The header names how much of the file is the image: what follows it, however much and
// whatever it holds, a hole of a sparse file included, changes nothing.
TEST_F(LoadScreenImage, WhatFollowsTheImageIsIgnored) {
    std::string page;
    for (std::size_t i = 0; i < kPageBytes; ++i)
        page.push_back(static_cast<char>(i % 2 ? 0x1e : 'a' + i / 2 % 26));
    const struct Case {
        const char* name;
        std::uint16_t offset;
        std::string image;
        std::string tail;
        off_t hole; // bytes of a hole behind the tail
    } cases[] = {
        {"a page, nothing behind", 0, page, "", 0},
        {"a page, a few bytes behind", 0, page, "\xfd\x00\xb8\x00\x00\x04\x00WXYZ", 0},
        {"a page, more behind than one read takes", 0, page, std::string(200000, '\xdb'), 0},
        {"a page, a hole of 100 MB behind", 0, page, "t", 100 << 20},
        {"a few cells, a page behind", 320,
         "C\x4f"
         "D\x4f",
         page, 0},
        {"an empty image, a page behind", 0, "", page, 0},
    };
    for (const Case& c : cases) {
        std::memset(displayMemory(), '#', kDisplaySize);
        writeFile("plain.bsv", image(0xFD, 0xB800, c.offset, c.image.size(), c.image));
        // The same image without a tail sets the standard: the file with the tail must give the
        // same output and the same memory, starting from the same filler.
        const std::string plainOut = load("plain.bsv");
        const std::string plainMemory = memoryAt(0, kDisplaySize);

        std::memset(displayMemory(), '#', kDisplaySize);
        writeFile("tail.bsv", image(0xFD, 0xB800, c.offset, c.image.size(), c.image) + c.tail);
        if (c.hole > 0) {
            struct stat st;
            ASSERT_EQ(stat("tail.bsv", &st), 0);
            // Truncating to a larger size lengthens the file with zero bytes that need not be
            // written out.
            ASSERT_EQ(truncate("tail.bsv", st.st_size + c.hole), 0);
        }
        EXPECT_EQ(load("tail.bsv"), plainOut) << c.name;
        EXPECT_EQ(memoryAt(0, kDisplaySize), plainMemory) << c.name;
    }
}

// An image longer than the first read comes in several pieces; each lands where it belongs,
// also when the image begins below display memory and when the file ends inside it.
TEST_F(LoadScreenImage, AnImageInPieces) {
    std::string bytes;
    // The pattern repeats every 251 bytes, which divides no power of two, so a piece that lands a
    // block too early or too late shows. 0xFFFF is the longest image the 16-bit length can name.
    for (std::size_t i = 0; i < 0xFFFF; ++i)
        bytes.push_back(static_cast<char>(i % 251));
    const std::string file = image(0xFD, 0xB7FF, 0, bytes.size(), bytes);

    writeFile("long.bsv", file);
    const std::string out = load("long.bsv");
    EXPECT_EQ(memoryAt(0, kDisplaySize), bytes.substr(16, kDisplaySize));
    EXPECT_EQ(out, expectedPaint(0, kPageBytes));

    std::memset(displayMemory(), '#', kDisplaySize);
    // The header still claims 0xFFFF bytes, but only 10001 follow it. Of these, 16 lie below
    // display memory and 9985 land in it.
    const std::size_t present = 10001;
    writeFile("short.bsv", file.substr(0, kImageHeaderSize + present));
    const auto here = Where::here();
    ChildOutcome outcome = inChild([&] { loadScreenImage("short.bsv", here); });
    expectFailure(outcome, Failure::BadFileMode, here);
    // The load wrote to the child's memory. This process has to place the same bytes itself before
    // it can compute the expected paint.
    std::memcpy(displayMemory(), bytes.data() + 16, present - 16);
    const std::string paint = expectedPaint(0, kPageBytes);
    EXPECT_EQ(outcome.out.substr(0, paint.size()), paint) << "what there is is placed and painted";
}

// A repaint writes what display memory holds now, on a cleared screen: the paint of a whole
// page loaded is written again as it was, and one that a later image or a clear changed is
// painted anew.
TEST_F(LoadScreenImage, ARepaintShowsDisplayMemoryAsItIsNow) {
    std::string page, other;
    for (int cell = 0; cell < 2000; ++cell) {
        page += static_cast<char>(cell % 7 == 0 ? 0xCD : 'a' + cell % 26);
        page += static_cast<char>(cell % 13 == 0 ? 0x4E : 0x1F);
    }
    // What a repaint sends ahead of the page: the current colours, then the sequence that erases
    // the screen.
    const std::string cleared =
        sgrForColours(currentColours().foreground, currentColours().background) + "\x1b[2J";
    writeFile("page.bsv", image(0xFD, 0xB800, 0, 4000, page));
    writeFile("word.bsv", image(0xFD, 0xB800, 160, 4, "Z\x70Y\x70"));
    const std::string loaded = load("page.bsv");
    EXPECT_EQ(loaded, expectedPaint(0, kPageBytes));
    EXPECT_EQ(repaint(), cleared + loaded);
    EXPECT_EQ(repaint(), cleared + loaded) << "again";

    load("word.bsv");
    EXPECT_EQ(repaint(), cleared + expectedPaint(0, kPageBytes)) << "a word on the page";
    // Proves that the word changed the paint; otherwise the check above would also pass for a
    // repaint that repeats the old page.
    EXPECT_NE(expectedPaint(0, kPageBytes), loaded);

    EXPECT_EQ(load("page.bsv"), loaded);
    caught([] { clearScreen(); });
    const std::string blank = repaint();
    // Only the end of the output is compared, as the paint comes last.
    EXPECT_EQ(blank.substr(blank.size() - expectedPaint(0, kPageBytes).size()),
              expectedPaint(0, kPageBytes))
        << "after a clear";
    // The loaded page was full of letters, so a single 'a' would mean that its old paint was sent
    // again.
    EXPECT_EQ(blank.find('a'), std::string::npos);
}

TEST_F(LoadScreenImage, ShortFiles) {
    const auto here = Where::here();
    // Six of the seven header bytes, so the length field is cut in half and there is no image to
    // place.
    writeFile("header.bsv", image(0xFD, 0xB800, 0, 4, "").substr(0, 6));
    ChildOutcome outcome = inChild([&] { loadScreenImage("header.bsv", here); });
    expectFailure(outcome, Failure::BadFileMode, here);
    EXPECT_EQ(outcome.out.find(kSave), std::string::npos) << "nothing painted";

    // The bytes that are there are placed and painted before the run ends.
    writeFile("image.bsv", image(0xFD, 0xB800, 0, 8, "P\x07Q\x07"));
    outcome = inChild([&] { loadScreenImage("image.bsv", here); });
    expectFailure(outcome, Failure::BadFileMode, here);
    std::memcpy(displayMemory(), "P\x07Q\x07", 4);
    const std::string paint = expectedPaint(0, 4);
    // Only the beginning is compared, since more output may follow the paint when the run ends.
    EXPECT_EQ(outcome.out.substr(0, paint.size()), paint);

    expectFailure(inChild([&] { loadScreenImage("missing.bsv", here); }), Failure::FileNotFound,
                  here);
}
