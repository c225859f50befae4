/*
 * Converts between a page and the bytes of a screen file. Writing is fixed: a 7-byte header for
 * B800:0000, then the page. Reading accepts other headers too, lets clipImage work out which bytes
 * reach display memory, and copies the part that falls on the first page over blanks. What is
 * merely unusual goes into the notes, while a file too short for its header or its stated length
 * sets the problem.
 */
#include "tools/screen_image.h"

#include <algorithm>
#include <cstdio>

namespace {

// Low byte first: 0xB800 is written as 00 B8, and a length of 4000 (0x0FA0) as A0 0F.
void put16(std::string& out, std::uint16_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8);
}

std::string hex(unsigned value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

} // namespace

std::string imageFile(const Page& page) {
    std::string out;
    out += static_cast<char>(kImageIdentification);
    put16(out, kImageSegment);
    put16(out, 0);
    put16(out, static_cast<std::uint16_t>(page.size()));
    out.append(reinterpret_cast<const char*>(page.data()), page.size());
    return out;
}

// On a problem the page returned is still the blank one, so callers must look at `problem` before
// using it.
ImageRead readImage(std::string_view fileBytes) {
    ImageRead read{blankPage(), "", {}};
    if (fileBytes.size() < kImageHeaderSize) {
        read.problem = "shorter than the 7-byte header";
        return read;
    }
    ImageHeader header = parseImageHeader(reinterpret_cast<const unsigned char*>(fileBytes.data()));
    std::string_view image = fileBytes.substr(kImageHeaderSize);
    if (header.identification != kImageIdentification)
        read.notes.push_back("identification byte is " + hex(header.identification, 2) +
                             ", not FD (kestra loads it all the same)");
    if (header.segment != kImageSegment || header.offset != 0 || header.length != kPageBytes)
        read.notes.push_back("header places " + std::to_string(header.length) + " bytes at " +
                             hex(header.segment, 4) + ":" + hex(header.offset, 4) +
                             ", not 4000 bytes at B800:0000");
    // Checked before any copying, because the placement is worked out from the header's length and
    // not from the bytes at hand.
    if (image.size() < header.length) {
        read.problem = "the header names " + std::to_string(header.length) +
                       " image bytes, the file holds " + std::to_string(image.size());
        return read;
    }
    if (image.size() > header.length)
        read.notes.push_back(std::to_string(image.size() - header.length) +
                             " bytes after the image are ignored");
    Placement placed = clipImage(header.segment, header.offset, header.length);
    if (placed.count < header.length)
        read.notes.push_back(std::to_string(header.length - placed.count) +
                             " bytes fall outside display memory and are dropped");
    // The offset is tested first because the subtraction below would go under zero for an image
    // that starts past the page.
    if (placed.memoryOffset < kPageBytes && placed.count > 0) {
        // Cuts the copy at the end of the page. With 4000 bytes placed at offset 160, 3840 are
        // copied and the other 160 are mentioned in a note.
        std::size_t count = std::min(placed.count, kPageBytes - placed.memoryOffset);
        std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(placed.imageOffset), count,
                    read.page.begin() + static_cast<std::ptrdiff_t>(placed.memoryOffset));
        if (count < placed.count)
            read.notes.push_back(std::to_string(placed.count - count) +
                                 " bytes land beyond the visible page");
    } else {
        read.notes.push_back("nothing lands on the visible page");
    }
    return read;
}
