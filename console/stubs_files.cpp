// Placeholder implementations, replaced subsystem by subsystem.
#include "console/cp437.h"

std::string_view cp437ToUtf8(unsigned char) { return "?"; }
int unicodeToCp437(char32_t c) { return c < 128 ? static_cast<int>(c) : -1; }
