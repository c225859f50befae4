// One 80x25 text screen as display memory holds it, and what the screen tools report.
#pragma once
#include "console/screen.h"

#include <array>
#include <string>

// Character then attribute, row by row: page 0 of display memory.
using Page = std::array<unsigned char, kPageBytes>;

constexpr unsigned char kBlank = ' ';
constexpr unsigned char kDefaultAttribute = 0x07; // light grey on black

// A fault in a source file; line and column count from 1, 0 when the fault has no place.
struct Problem {
    int line = 0;
    int column = 0;
    std::string message;
};

inline Page blankPage(unsigned char attribute = kDefaultAttribute) {
    Page page;
    for (std::size_t i = 0; i < page.size(); i += 2) {
        page[i] = kBlank;
        page[i + 1] = attribute;
    }
    return page;
}
