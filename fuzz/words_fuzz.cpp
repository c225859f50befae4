// kcmd's word splitter on any command text.
#include "fuzz/require.h"
#include "kcmd/words.h"

#include <cstdint>

static bool blank(char c) {
    return c == ' ' || c == '\t';
}

// Without quotes, the words are the runs between blanks and tabs.
static std::vector<std::string> plainWords(std::string_view text) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && blank(text[i]))
            ++i;
        const std::size_t start = i;
        while (i < text.size() && !blank(text[i]))
            ++i;
        if (i > start) words.emplace_back(text.substr(start, i - start));
    }
    return words;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> words = splitWords(text);

    std::size_t total = 0;
    for (const std::string& word : words) {
        FUZZ_REQUIRE(word.find('"') == std::string::npos); // quotes are removed
        total += word.size();
    }
    FUZZ_REQUIRE(total <= text.size());
    if (text.find('"') == std::string_view::npos) FUZZ_REQUIRE(words == plainWords(text));

    // Each word quoted and joined by one blank splits back into the same words.
    std::string quoted;
    for (const std::string& word : words)
        quoted += (quoted.empty() ? "\"" : " \"") + word + "\"";
    FUZZ_REQUIRE(splitWords(quoted) == words);

    // Words holding no blank or tab also come back joined plainly.
    bool plain = true;
    std::string joined;
    for (const std::string& word : words) {
        plain = plain && !word.empty() && word.find_first_of(" \t") == std::string::npos;
        joined += (joined.empty() ? "" : " ") + word;
    }
    if (plain) FUZZ_REQUIRE(splitWords(joined) == words);
    return 0;
}
