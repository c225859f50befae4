// The words of a kcmd command line.
#pragma once
#include <string>
#include <string_view>
#include <vector>

// Splits at blanks and tabs; a double-quoted stretch is one word, quotes removed.
// No other character is special.
std::vector<std::string> splitWords(std::string_view text);
