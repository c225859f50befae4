// Screen images with any header and any length, loaded into a display memory of
// exactly 32 KiB (so that a stray byte is an AddressSanitizer report), then painted
// onto a terminal of any size from 1x1 to 300x300: each paint the very bytes of a paint
// made cell by cell.
// Input: two bytes of terminal size, one restore attribute, then the file.
#include "console/cp437.h"
#include "console/display.h"
#include "console/screen.h"
#include "fuzz/require.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

// Where the bytes of an image land, worked out the plain way, byte by byte.
static Placement referencePlacement(std::uint16_t segment, std::uint16_t offset,
                                    std::size_t length) {
    const std::uint64_t address = std::uint64_t{segment} * 16 + offset;
    const std::uint64_t begin = std::max<std::uint64_t>(address, kDisplayBase);
    const std::uint64_t end =
        std::min<std::uint64_t>(address + length, kDisplayBase + kDisplaySize);
    if (begin >= end) return {0, 0, 0};
    return {static_cast<std::size_t>(begin - kDisplayBase),
            static_cast<std::size_t>(begin - address), static_cast<std::size_t>(end - begin)};
}

// The paint of [first, last) the plain way: a cursor position where a row's cells begin, the
// colour where it changes, each glyph's UTF-8 form, the cursor and colours restored.
static std::string cellByCellPaint(const unsigned char* memory, std::size_t first, std::size_t last,
                                   int columns, int rows, unsigned char restore) {
    last = std::min(last, kPageBytes);
    std::string out;
    bool painted = false;
    unsigned char attribute = 0;
    for (std::size_t cell = first / 2; cell < (last + 1) / 2; ++cell) {
        const std::size_t row = cell / kScreenColumns, column = cell % kScreenColumns;
        if (static_cast<long>(row) >= rows || static_cast<long>(column) >= columns) continue;
        if (!painted) out += "\0337";
        if (!painted || column == 0 || cell == first / 2)
            out += "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
        if (!painted || memory[cell * 2 + 1] != attribute) {
            attribute = memory[cell * 2 + 1];
            out += sgrForAttribute(attribute);
        }
        painted = true;
        out += cp437ToUtf8(memory[cell * 2]);
    }
    return painted ? out + "\0338" + sgrForAttribute(restore) : "";
}

static bool utf8Continuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// The paint is ECMA-48 control sequences and UTF-8 glyphs only, and every glyph it
// writes falls inside the terminal.
static void checkPaint(std::string_view out, int columns, int rows) {
    bool placed = false;
    long row = 0, column = 0;
    std::size_t i = 0;
    while (i < out.size()) {
        const auto c = static_cast<unsigned char>(out[i]);
        if (c == 0x1b) {
            FUZZ_REQUIRE(i + 1 < out.size());
            const char kind = out[i + 1];
            if (kind == '7' || kind == '8') {
                i += 2;
                continue;
            }
            FUZZ_REQUIRE(kind == '[');
            std::size_t j = i + 2;
            while (j < out.size() &&
                   ((out[j] >= '0' && out[j] <= '9') || out[j] == ';' || out[j] == '?'))
                ++j;
            FUZZ_REQUIRE(j < out.size() && out[j] >= 0x40 && out[j] <= 0x7e);
            const std::string_view params = out.substr(i + 2, j - i - 2);
            if (out[j] == 'H' || out[j] == 'f') {
                long r = 0, col = 0;
                const std::size_t semicolon = params.find(';');
                for (char d : params.substr(0, semicolon))
                    r = r * 10 + (d - '0');
                if (semicolon != std::string_view::npos)
                    for (char d : params.substr(semicolon + 1))
                        col = col * 10 + (d - '0');
                row = r == 0 ? 1 : r;
                column = col == 0 ? 1 : col;
                FUZZ_REQUIRE(row <= rows && column <= columns);
                placed = true;
            }
            i = j + 1;
            continue;
        }
        FUZZ_REQUIRE(c >= 0x20 && c != 0x7f); // no raw control byte reaches the terminal
        std::size_t n = 1;
        if (c >= 0x80) {
            FUZZ_REQUIRE(c >= 0xC2 && c <= 0xF4);
            n = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            FUZZ_REQUIRE(i + n <= out.size());
            for (std::size_t k = 1; k < n; ++k)
                FUZZ_REQUIRE(utf8Continuation(static_cast<unsigned char>(out[i + k])));
        }
        // A glyph goes where a cursor position put it, and never past the right edge.
        FUZZ_REQUIRE(placed && column <= columns);
        ++column;
        i += n;
    }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const int columns = 1 + data[0] * 299 / 255;
    const int rows = 1 + data[1] * 299 / 255;
    const unsigned char restore = data[2];
    data += 3;
    size -= 3;
    if (size < kImageHeaderSize) return 0;

    const ImageHeader header = parseImageHeader(data);
    FUZZ_REQUIRE(header.identification == data[0]);
    FUZZ_REQUIRE(header.segment == (data[1] | data[2] << 8));
    FUZZ_REQUIRE(header.offset == (data[3] | data[4] << 8));
    FUZZ_REQUIRE(header.length == (data[5] | data[6] << 8));

    const std::uint8_t* image = data + kImageHeaderSize;
    const std::size_t present = std::min<std::size_t>(header.length, size - kImageHeaderSize);
    auto memory = std::make_unique<unsigned char[]>(kDisplaySize);
    std::memset(memory.get(), 0x07, kDisplaySize);

    for (std::size_t length : {std::size_t{header.length}, present}) {
        const Placement got = clipImage(header.segment, header.offset, length);
        const Placement want = referencePlacement(header.segment, header.offset, length);
        FUZZ_REQUIRE(got.count == want.count);
        if (got.count == 0) continue;
        FUZZ_REQUIRE(got.memoryOffset == want.memoryOffset && got.imageOffset == want.imageOffset);
        FUZZ_REQUIRE(got.memoryOffset + got.count <= kDisplaySize);
        FUZZ_REQUIRE(got.imageOffset + got.count <= length);
    }

    // What the loader does with the bytes that are there.
    const Placement place = clipImage(header.segment, header.offset, present);
    if (place.count > 0)
        std::memcpy(memory.get() + place.memoryOffset, image + place.imageOffset, place.count);
    const std::size_t first = place.memoryOffset;
    const std::size_t last = place.memoryOffset + place.count;
    // What was loaded, the whole of page 0, and a range beyond it, on the same terminal.
    for (const auto& [from, to] : {std::pair{first, last}, std::pair{std::size_t{0}, kPageBytes},
                                   std::pair{first, kDisplaySize}}) {
        const std::string paint = paintPage(memory.get(), from, to, columns, rows, restore);
        checkPaint(paint, columns, rows);
        FUZZ_REQUIRE(paint == cellByCellPaint(memory.get(), from, to, columns, rows, restore));
    }
    return 0;
}
