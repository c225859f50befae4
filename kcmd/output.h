// kcmd's writes to its standard streams, without buffering: nothing is left
// unwritten when a program is started.
#pragma once
#include <string_view>

// Writes all of `bytes` to `fd`, resuming after partial writes and signals.
bool writeAll(int fd, std::string_view bytes);

// One line of kcmd's own report on standard error.
void complain(std::string_view line);
