#include "kcmd/words.h"

std::vector<std::string> splitWords(std::string_view) { return {}; }
