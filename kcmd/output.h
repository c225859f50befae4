// kcmd's writes to its standard streams, without buffering: nothing is left
// unwritten when a program is started.
#pragma once
#include "posix/io.h"

#include <string_view>

// One line of kcmd's own report on standard error.
void complain(std::string_view line);
