/*
 * Adds the newline to a copy of the line first, so that one writeAll call carries both.
 */
#include "kcmd/output.h"

#include <string>
#include <unistd.h>

void complain(std::string_view line) {
    std::string text(line);
    text += '\n';
    writeAll(STDERR_FILENO, text);
}
