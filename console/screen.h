// Display memory and the screen files.
#pragma once
#include "console/display_memory.h"
#include "console/where.h"
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

constexpr std::size_t kImageHeaderSize = 7;

struct ImageHeader {
    std::uint8_t identification;
    std::uint16_t segment;
    std::uint16_t offset;
    std::uint16_t length;
};
ImageHeader parseImageHeader(const unsigned char* bytes); // 7 bytes, little-endian

// Which part of an image of `length` bytes for segment:offset lands in display
// memory. Pure; bytes outside display memory are dropped.
struct Placement {
    std::size_t memoryOffset; // into display memory
    std::size_t imageOffset;  // into the image bytes
    std::size_t count;        // 0 when nothing lands
};
Placement clipImage(std::uint16_t segment, std::uint16_t offset, std::size_t length);

// Pure: the bytes that paint the cells of page 0 in [first, last) display-memory
// byte offsets onto a terminal of the given size, restoring cursor and colours.
std::string paintPage(const unsigned char* memory, std::size_t first, std::size_t last, int columns,
                      int rows, unsigned char restoreAttribute);

// Paints page 0 again on a cleared screen (the cells that fit), the cursor left where
// it stands, and runs again the text commands that typed screens since the last clear:
// after a resize, or after a stop and continue.
void repaintScreen();
// How many times the screen was painted again so far: a prompt, which display memory
// does not hold, writes itself again after each.
unsigned long screenRepaints();

void loadScreenImage(std::string_view fileName, Where where = Where::here());

void showScreen(std::string_view imageFile, std::string_view textCommand,
                const std::string& screenStyle, Where where = Where::here());
