// The reply rules on any edited line, against a plain reading of them.
#include "console/reply.h"
#include "fuzz/require.h"

#include <cstdint>

// Each input is parsed by parseReply and by referenceReply, and the two must agree. The reference
// skips leading blanks, then takes a quoted text or the text up to the first comma. It accepts the
// line when nothing but blanks is left over.
static bool leadingSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

static Reply referenceReply(std::string_view line) {
    std::size_t i = 0;
    while (i < line.size() && leadingSpace(line[i]))
        ++i;
    if (i < line.size() && line[i] == '"') {
        const std::size_t close = line.find('"', i + 1);
        // An unclosed quote takes the rest of the line, commas and trailing spaces included.
        if (close == std::string_view::npos) return {true, std::string(line.substr(i + 1))};
        std::size_t after = close + 1;
        while (after < line.size() && leadingSpace(line[after]))
            ++after;
        return {after == line.size(), std::string(line.substr(i + 1, close - i - 1))};
    }
    const std::size_t comma = line.find(',', i);
    std::string_view text = line.substr(i, comma == std::string_view::npos ? line.npos : comma - i);
    // Only spaces go, so a trailing tab stays.
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return {comma == std::string_view::npos, std::string(text)};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const Reply got = parseReply(line);
    const Reply want = referenceReply(line);
    FUZZ_REQUIRE(got.accepted == want.accepted);
    // The text of a refused line may differ.
    if (want.accepted) FUZZ_REQUIRE(got.text == want.text);
    return 0;
}
