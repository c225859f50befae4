// The key decoder on any bytes, arriving in chunks with pauses between some of them.
// The input is a list of records: a control byte, then up to 15 bytes that arrive
// together (its low four bits say how many); its top bit says the short wait for
// more bytes ran out after them. Everything pending times out at the end.
#include "console/key_decoder.h"
#include "fuzz/require.h"

#include <cstdint>
#include <vector>

static bool printable(unsigned char c) {
    return c >= 0x20 && c < 0x7f;
}

static std::size_t utf8Length(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 1;
}

static void checkKey(const DecodedKey& key, std::string_view bytes, bool timedOut) {
    FUZZ_REQUIRE(key.used <= bytes.size());
    FUZZ_REQUIRE((key.used == 0) == key.text.empty());
    if (bytes.empty()) {
        FUZZ_REQUIRE(key.used == 0);
        return;
    }
    const auto first = static_cast<unsigned char>(bytes[0]);
    if (timedOut) FUZZ_REQUIRE(key.used > 0);
    if (first < 0x80 && first != 0x1b) FUZZ_REQUIRE(key.used == 1); // ordinary bytes never wait
    if (key.used == 0) return;

    if (key.text == "\x1b") {
        // Escape is a lone ESC: never the start of a sequence or an Alt key.
        FUZZ_REQUIRE(key.used == 1 && first == 0x1b);
        FUZZ_REQUIRE(timedOut || !printable(static_cast<unsigned char>(bytes[1])));
    }
    if (first == 0x1b && bytes.size() > 1 && printable(static_cast<unsigned char>(bytes[1])))
        FUZZ_REQUIRE(key.text.size() == 2 && key.text[0] == '\0');

    if (key.text.size() == 1) {
        FUZZ_REQUIRE(key.used == 1);
        FUZZ_REQUIRE(key.text[0] == bytes[0] || (first == 0x7f && key.text == "\b"));
    } else if (key.text[0] == '\0') {
        FUZZ_REQUIRE(key.text.size() == 2);
    } else {
        // A UTF-8 sequence, taken whole and unchanged.
        FUZZ_REQUIRE(key.text == bytes.substr(0, key.used));
        FUZZ_REQUIRE(key.text.size() == utf8Length(first));
        for (std::size_t i = 1; i < key.text.size(); ++i)
            FUZZ_REQUIRE((static_cast<unsigned char>(key.text[i]) & 0xC0) == 0x80);
    }
}

// Decodes every key that the pending bytes hold; after a timeout, all of them.
static void drain(std::string& pending, bool timedOut, std::vector<std::string>& keys) {
    for (;;) {
        const DecodedKey key = decodeKey(pending, timedOut);
        checkKey(key, pending, timedOut);
        if (key.used == 0) break;
        keys.push_back(key.text);
        pending.erase(0, key.used);
    }
    if (timedOut) FUZZ_REQUIRE(pending.empty());
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string chunked, whole, segment;
    std::vector<std::string> chunkedKeys, wholeKeys;
    std::size_t i = 0;
    while (i < size) {
        const std::uint8_t control = data[i++];
        const std::size_t n = std::min<std::size_t>(control & 0x0F, size - i);
        const bool wait = control & 0x80;
        chunked.append(reinterpret_cast<const char*>(data + i), n);
        segment.append(reinterpret_cast<const char*>(data + i), n);
        i += n;
        drain(chunked, false, chunkedKeys);
        if (wait) {
            drain(chunked, true, chunkedKeys);
            // The same bytes arriving all at once before the wait decode the same.
            whole += segment;
            segment.clear();
            drain(whole, false, wholeKeys);
            drain(whole, true, wholeKeys);
            FUZZ_REQUIRE(chunkedKeys == wholeKeys);
        }
    }
    drain(chunked, true, chunkedKeys);
    whole += segment;
    drain(whole, false, wholeKeys);
    drain(whole, true, wholeKeys);
    FUZZ_REQUIRE(chunkedKeys == wholeKeys);
    return 0;
}
