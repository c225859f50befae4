#pragma once
// Letter case on the transfer programs' command lines: DOS programs take their keywords
// without case.
#include <string>

bool sameWord(const std::string& word, const char* keyword);
