#include "console/screen.h"

#include "console/command.h"
#include "console/cp437.h"
#include "console/display.h"
#include "console/failure.h"
#include "console/files.h"
#include "console/output.h"
#include "console/terminal.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace {

unsigned long repaints = 0;

// The text commands that typed what is on the screen since its last clear: a text screen is
// no part of display memory, so a repaint types it again.
std::vector<std::string> typed;
unsigned long typedAfterClear = 0; // screenClears() when the first of them was typed

// The paint of the whole page as last written, kept for a repaint of the same display
// memory on a terminal of the same size: the text it was written in, the paint at its end.
struct KeptPaint {
    std::string text;
    std::size_t size = 0; // the paint's bytes, the last of `text`
    int columns = 0, rows = 0;
    unsigned char restoreAttribute = 0;
    unsigned long memoryChanges = 0;
    bool valid = false;
};
KeptPaint kept;

constexpr const char* kSaveCursor = "\0337";    // ESC 7
constexpr const char* kRestoreCursor = "\0338"; // ESC 8

std::uint16_t word(const unsigned char* bytes) {
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

// The cursor position sequence at `out` (at most kCursorToMaxBytes); returns how many.
constexpr std::size_t kCursorToMaxBytes = 8;
static_assert(kScreenRows < 100 && kScreenColumns < 100, "two digits a coordinate");
std::size_t putCursorTo(char* out, std::size_t row, std::size_t column) {
    char* p = out;
    *p++ = '\x1b';
    *p++ = '[';
    for (std::size_t n : {row + 1, column + 1}) {
        if (n >= 10) *p++ = static_cast<char>('0' + n / 10);
        *p++ = static_cast<char>('0' + n % 10);
        *p++ = ';';
    }
    p[-1] = 'H';
    return static_cast<std::size_t>(p - out);
}

// The colour on the terminal as the paint goes, held in a register: kept in memory, it
// would be read again after every byte put, as a byte put might be it.
struct Colour {
    unsigned char attribute;
    std::uint64_t lanes; // the attribute in every lane of a word of cells (below)
};

// One cell's glyph at `p`, after the colour change it needs; returns the end.
char* putCell(char* p, const unsigned char* cell, Colour& colour);

// The paint takes four cells at a time where it can: a cell is two bytes, glyph then
// attribute, so eight bytes of display memory are four 16-bit lanes of one word, in memory
// order where words are little-endian.
constexpr std::uint64_t kLanes = 0x0001000100010001;
constexpr bool kLanesInMemoryOrder = std::endian::native == std::endian::little;

// The cells [cell, stop) of one row at `p`, in the colour `attribute` has on the terminal
// before them; returns the end. Four cells of printable ASCII in that colour are one store,
// four of one glyph and that colour four copies of it; any others are put one by one.
char* putCells(char* p, const unsigned char* cell, const unsigned char* stop,
               unsigned char& attribute) {
    Colour colour{attribute, kLanes * attribute};
    if constexpr (kLanesInMemoryOrder) {
        for (; stop - cell >= 8; cell += 8) {
            std::uint64_t word;
            std::memcpy(&word, cell, 8);
            if (((word >> 8) & (kLanes * 0xFF)) == colour.lanes) {
                const std::uint64_t glyphs = word & (kLanes * 0xFF);
                // Bit 7 of a lane is set by a glyph of 0x80 or more, by one below 0x20 (adding
                // 0x60 leaves it clear) or by 0x7F (adding 1 sets it): none of them is ASCII.
                if (((glyphs | ~(glyphs + kLanes * 0x60) | (glyphs + kLanes)) & (kLanes * 0x80)) ==
                    0) {
                    const std::uint64_t pairs = glyphs | glyphs >> 8; // glyphs 0 1 1 2 2 3 3
                    const auto four =
                        static_cast<std::uint32_t>((pairs & 0xFFFF) | ((pairs >> 16) & 0xFFFF0000));
                    std::memcpy(p, &four, 4);
                    p += 4;
                    continue;
                }
                if (word == kLanes * (word & 0xFFFF)) { // a line of box drawing, say
                    for (int i = 0; i < 4; ++i)
                        p += putCp437Utf8(p, cell[0]);
                    continue;
                }
            }
            for (int i = 0; i < 8; i += 2)
                p = putCell(p, cell + i, colour);
        }
    }
    for (; cell != stop; cell += 2)
        p = putCell(p, cell, colour);
    attribute = colour.attribute;
    return p;
}

inline char* putCell(char* p, const unsigned char* cell, Colour& colour) {
    if (cell[1] != colour.attribute) {
        colour = {cell[1], kLanes * cell[1]};
        p += putSgrForAttribute(p, colour.attribute);
    }
    return p + putCp437Utf8(p, cell[0]);
}

unsigned char attributeOf(Colours colours) {
    return static_cast<unsigned char>((colours.background & 7) << 4 | (colours.foreground & 15));
}

} // namespace

ImageHeader parseImageHeader(const unsigned char* bytes) {
    return {bytes[0], word(bytes + 1), word(bytes + 3), word(bytes + 5)};
}

Placement clipImage(std::uint16_t segment, std::uint16_t offset, std::size_t length) {
    // Real-mode addresses do not wrap at 1 MiB here: anything above lies outside display memory.
    const std::size_t address = std::size_t{segment} * 16 + offset;
    const std::size_t start = std::max<std::size_t>(address, kDisplayBase);
    const std::size_t end = std::min<std::size_t>(address + length, kDisplayBase + kDisplaySize);
    if (start >= end) return {0, 0, 0};
    return {start - kDisplayBase, start - address, end - start};
}

std::string paintPage(const unsigned char* memory, std::size_t first, std::size_t last, int columns,
                      int rows, unsigned char restoreAttribute) {
    last = std::min(last, kPageBytes);
    if (first >= last) return {};
    const std::size_t visibleColumns = std::min<std::size_t>(std::max(columns, 0), kScreenColumns);
    const std::size_t visibleRows = std::min<std::size_t>(std::max(rows, 0), kScreenRows);
    const std::size_t firstCell = first / 2, endCell = (last + 1) / 2; // a half-touched cell too
    std::string out;
    // Room for three bytes a glyph and some colour changes and row starts: a whole page is
    // built without growing the text again and again.
    out.reserve((endCell - firstCell) * 3 + 512);
    // Each row is put together here and appended in one piece.
    char rowBytes[2 + kCursorToMaxBytes + kScreenColumns * (kSgrMaxBytes + 3) + 1];
    bool painted = false;
    unsigned char attribute = 0;
    for (std::size_t row = firstCell / kScreenColumns; row < visibleRows; ++row) {
        const std::size_t rowStart = row * kScreenColumns;
        if (rowStart >= endCell) break;
        const std::size_t begin = std::max(firstCell, rowStart);
        const std::size_t end = std::min(endCell, rowStart + visibleColumns);
        if (begin >= end) continue;
        char* p = rowBytes;
        // Every row is reached by positioning, never by the terminal's wrap: after the last
        // column the cursor only waits to wrap, so the bottom-right cell never scrolls.
        if (!painted)
            for (char c : std::string_view(kSaveCursor))
                *p++ = c;
        p += putCursorTo(p, row, begin - rowStart);
        const unsigned char* cell = memory + begin * 2;
        if (!painted) {
            attribute = cell[1];
            p += putSgrForAttribute(p, attribute);
            painted = true;
        }
        p = putCells(p, cell, memory + end * 2, attribute);
        out.append(rowBytes, static_cast<std::size_t>(p - rowBytes));
    }
    if (!painted) return {};
    out += kRestoreCursor;
    out += sgrForAttribute(restoreAttribute);
    return out;
}

unsigned long screenRepaints() {
    return repaints;
}

namespace {
// Writes the paint of the whole page and keeps it. writeOutTaking only puts the held bytes
// in front of it, so it stays the end of the text written, which is kept as it is: no copy.
void writeWholePagePaint(std::string&& paint, TerminalSize size, unsigned char restoreAttribute) {
    const std::size_t paintSize = paint.size();
    writeOutTaking(std::move(paint));
    kept.text = std::move(paint);
    kept.size = paintSize;
    kept.columns = size.columns;
    kept.rows = size.rows;
    kept.restoreAttribute = restoreAttribute;
    kept.memoryChanges = displayMemoryChanges();
    kept.valid = kept.text.size() >= paintSize;
}

// The whole page on a cleared screen: the paint kept from last time when display memory and
// the terminal's size are as they were then.
void paintWholePage(TerminalSize size) {
    const Colours colours = currentColours();
    const unsigned char restore = attributeOf(colours);
    holdOut(sgrForColours(colours.foreground, colours.background) + "\x1b[2J");
    if (kept.valid && kept.memoryChanges == displayMemoryChanges() &&
        kept.columns == size.columns && kept.rows == size.rows &&
        kept.restoreAttribute == restore) {
        writeOut(std::string_view(kept.text).substr(kept.text.size() - kept.size));
        return;
    }
    writeWholePagePaint(paintPage(displayMemory(), 0, kPageBytes, size.columns, size.rows, restore),
                        size, restore);
}
} // namespace

void repaintScreen() {
    ++repaints;
    if (typedAfterClear != screenClears()) typed.clear();
    for (;;) {
        const TerminalSize size = terminalSize();
        paintWholePage(size);
        if (typed.empty()) return;
        holdOut("\x1b[H"); // the first was typed on the cleared screen
        for (const std::string& command : typed)
            runCommand(command);
        // A resize while a command typed is the command's own: none is asked for then.
        const TerminalSize now = terminalSize();
        if (now.columns == size.columns && now.rows == size.rows) return;
    }
}

namespace {
// Copies the image into display memory as the file is read, so its bytes are held nowhere
// else; false when the file holds less than its header names (what there is is copied).
bool copyImage(std::string_view fileName, Placement& placed, std::string& missing, Where where) {
    unsigned char headerBytes[kImageHeaderSize];
    std::size_t got = 0; // bytes of the file taken so far
    ImageHeader header{};
    Placement whole{}; // where the image lands if the file holds all of it
    // The header, then as many bytes as it names: what lies behind is never read but for
    // the rest of a first read as long as the usual image.
    std::size_t need = kImageHeaderSize + kPageBytes;
    readFilePieces(
        fileName, false, need,
        [&](std::string_view piece) -> std::size_t {
            const auto* bytes = reinterpret_cast<const unsigned char*>(piece.data());
            std::size_t at = 0;
            if (got < kImageHeaderSize) {
                at = std::min(piece.size(), kImageHeaderSize - got);
                std::memcpy(headerBytes + got, bytes, at);
                got += at;
                if (got < kImageHeaderSize) return kImageHeaderSize - got;
                header = parseImageHeader(headerBytes);
                need = kImageHeaderSize + header.length;
                whole = clipImage(header.segment, header.offset, header.length);
            }
            // This piece's image bytes [first, last), as far as they land in display memory.
            const std::size_t first = got - kImageHeaderSize;
            const std::size_t last =
                std::min<std::size_t>(first + piece.size() - at, header.length);
            const std::size_t from = std::max(first, whole.imageOffset);
            const std::size_t to = std::min(last, whole.imageOffset + whole.count);
            if (from < to) {
                std::memcpy(displayMemory() + whole.memoryOffset + (from - whole.imageOffset),
                            bytes + at + (from - first), to - from);
                noteDisplayMemoryChange();
            }
            got += last - first;
            return got < need ? need - got : 0;
        },
        where);
    if (got < kImageHeaderSize)
        failureStop(Failure::BadFileMode,
                    fileFailureDetail(fileName,
                                      std::to_string(got) + " bytes, less than a screen image's " +
                                          std::to_string(kImageHeaderSize) + "-byte header"),
                    where);
    const std::size_t present = got - kImageHeaderSize;
    placed = clipImage(header.segment, header.offset, present);
    if (present != header.length)
        missing = std::to_string(present) + " of the " + std::to_string(header.length) +
                  " image bytes that its header names";
    return present == header.length;
}
} // namespace

void loadScreenImage(std::string_view fileName, Where where) {
    // The image changes display memory: the paint kept goes now, and its memory serves the
    // file's reading and the new paint (kept, it had them take pages never touched before).
    std::string().swap(kept.text);
    kept.valid = false;
    Placement placed{};
    std::string missing; // what the file lacks, when it is not whole
    const bool whole = copyImage(fileName, placed, missing, where);
    if (placed.count > 0) {
        const TerminalSize size = terminalSize();
        const unsigned char restore = attributeOf(currentColours());
        std::string paint =
            paintPage(displayMemory(), placed.memoryOffset, placed.memoryOffset + placed.count,
                      size.columns, size.rows, restore);
        if (!paint.empty()) {
            if (placed.memoryOffset == 0 && placed.count >= kPageBytes)
                writeWholePagePaint(std::move(paint), size, restore); // as a repaint would
            else
                writeOutTaking(std::move(paint));
        }
    }
    if (!whole) failureStop(Failure::BadFileMode, fileFailureDetail(fileName, missing), where);
}

void showScreen(std::string_view imageFile, std::string_view textCommand,
                const std::string& screenStyle, Where where) {
    if (screenStyle == "1") {
        runCommand(textCommand, where);
        if (typedAfterClear != screenClears()) typed.clear();
        typedAfterClear = screenClears();
        typed.emplace_back(textCommand);
    } else
        loadScreenImage(imageFile, where);
}
