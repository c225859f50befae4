/*
 * Compares a word with a keyword byte by byte, folding only A to Z.
 */
#include "standins/words.h"

namespace {
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
} // namespace

bool sameWord(const std::string& word, const char* keyword) {
    std::size_t i = 0;
    for (; i < word.size(); ++i)
        if (keyword[i] == '\0' || lower(word[i]) != lower(keyword[i])) return false;
    // A word that is only the start of the keyword, "re" for "receive", fails here.
    return keyword[i] == '\0';
}
