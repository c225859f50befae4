// The colours of a screen: a legend of keys and a grid of keys, one per cell.
//
//     # a comment
//     default = lightgrey on black
//     T = yellow on blue
//     * = white on red blink
//     grid
//     TTTTTTTTTTTT
//       **
//
// Above the line "grid", each line gives one key (a printable character other than a
// blank and "#") and its colours: a foreground (a name or 0-15), then optionally "on"
// and a background (one of the eight dark colours or 0-7), then optionally "blink".
// Below it, up to 25 lines of up to 80 keys lie over the rows and columns of the text;
// a blank, a short line or a missing line takes the colours of "default" (light grey
// on black when the legend names none).
#pragma once
#include "tools/screen_page.h"

#include <optional>
#include <string_view>

// Puts the attributes described into `page`, leaving the characters alone.
std::optional<Problem> placeColours(std::string_view description, Page& page);

// A description that placeColours reads back into the attributes of `page`; none when
// the page uses more colour pairs than there are keys.
std::optional<std::string> describeColours(const Page& page);

// "white on blue blink" and back; the attribute or -1 with a reason.
struct ParsedColours {
    int attribute; // -1 when not understood
    std::string problem;
    int problemColumn; // from 1, within the text parsed
};
ParsedColours parseColours(std::string_view words);
std::string colourWords(unsigned char attribute);
