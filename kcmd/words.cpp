/*
 * Splits in one pass, with `inWord` telling an empty quoted word from no word at all.
 */
#include "kcmd/words.h"

std::vector<std::string> splitWords(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    bool quoted = false;
    for (char c : text) {
        if (c == '"') {
            // A quote may open in mid-word: a"b c"d gives the single word ab cd.
            quoted = !quoted;
            inWord = true; // "" on its own is an empty word
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    // An unclosed quote simply runs to the end of the line.
    if (inWord) words.push_back(word);
    return words;
}
