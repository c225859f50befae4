/*
 * Writes a page row by row as UTF-8, with a colour sequence only where the attribute changes.
 */
#include "tools/text_form.h"

#include "console/cp437.h"
#include "console/display.h"

std::string textForm(const Page& page) {
    std::string out;
    for (std::size_t row = 0; row < kScreenRows; ++row) {
        // Matches no attribute byte, so each row sets its colours anew after the previous row's
        // reset.
        int current = -1;
        for (std::size_t column = 0; column < kScreenColumns; ++column) {
            std::size_t cell = (row * kScreenColumns + column) * 2;
            if (page[cell + 1] != current) {
                current = page[cell + 1];
                out += sgrForAttribute(page[cell + 1]);
            }
            out += cp437ToUtf8(page[cell]);
        }
        out += "\x1b[0m";
        if (row + 1 < kScreenRows) out += "\r\n";
    }
    return out;
}
