// Screen image files: a 7-byte header (identification 0xFD, segment, offset, length,
// little-endian) and the bytes it places in display memory.
#pragma once
#include "tools/screen_page.h"

#include <string>
#include <string_view>
#include <vector>

constexpr unsigned char kImageIdentification = 0xFD;
constexpr std::uint16_t kImageSegment = 0xB800;

// The whole page at B800:0000, 4,000 bytes.
std::string imageFile(const Page& page);

// What a screen file shows on a cleared screen: the cells it places on page 0 over blanks
// in light grey on black. `problem` tells why the file can't be loaded as kestra loads
// it; `notes` tell where it differs from a whole-page image.
struct ImageRead {
    Page page;
    std::string problem;
    std::vector<std::string> notes;
};
ImageRead readImage(std::string_view fileBytes);
