// The characters of a screen as UTF-8 text: 25 lines of at most 80 columns.
#pragma once
#include "tools/screen_page.h"

#include <optional>
#include <string_view>

// Puts the characters of `text` into `page`, leaving the attributes alone. Short lines
// and missing lines stay blank. Every character must have a code-page-437 form.
std::optional<Problem> placeText(std::string_view text, Page& page);

// The characters of `page` as UTF-8 lines ending in LF, trailing blanks dropped: the
// text that placeText reads back into the same characters.
std::string plainText(const Page& page);
