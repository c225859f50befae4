// The key reader, and the decoder under it, on any bytes arriving in pieces with pauses
// between some of them. The input is a list of records: a control byte, then up to 15
// bytes that arrive together (its low four bits say how many); its top bit says the
// short wait for more bytes ran out after them; bit 6 of the first record after a wait,
// that a cursor report is awaited until the next. The input ends after the last record.
#include "console/key_reader.h"
#include "fuzz/require.h"

#include <cstdint>
#include <vector>

static std::size_t utf8Length(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 1;
}

// What the decoder promises for the key at the front of any bytes.
static void checkDecoded(std::string_view bytes, bool timedOut) {
    const DecodedKey key = decodeKey(bytes, timedOut);
    FUZZ_REQUIRE(key.used <= bytes.size());
    FUZZ_REQUIRE((key.used == 0) == key.text.empty());
    if (bytes.empty()) return;
    const auto first = static_cast<unsigned char>(bytes[0]);
    if (timedOut) FUZZ_REQUIRE(key.used > 0);
    if (first < 0x80 && first != 0x1b) FUZZ_REQUIRE(key.used == 1); // ordinary bytes never wait
    if (key.used == 0) return;
    // Escape is a lone ESC only: never the start of a sequence or an Alt key.
    if (key.text == "\x1b") {
        FUZZ_REQUIRE(key.used == 1 && first == 0x1b);
        FUZZ_REQUIRE(timedOut || bytes.size() > 1);
        if (bytes.size() > 1) FUZZ_REQUIRE(bytes[1] == 0x1b);
    }
    if (first == 0x1b && bytes.size() > 1 && bytes[1] != 0x1b)
        FUZZ_REQUIRE(key.text.size() == 2 && key.text[0] == '\0');
    if (key.kind == KeyKind::StringCut) FUZZ_REQUIRE(key.used == kStringLimit);
}

// Every key a reader gives is one of the forms of a key text.
static void checkKey(const std::string& key) {
    FUZZ_REQUIRE(!key.empty());
    if (key.size() == 1) return;
    if (key[0] == '\0') {
        FUZZ_REQUIRE(key.size() == 2);
        return;
    }
    // A UTF-8 character, whole.
    FUZZ_REQUIRE(key.size() == utf8Length(static_cast<unsigned char>(key[0])));
    for (std::size_t i = 1; i < key.size(); ++i)
        FUZZ_REQUIRE((static_cast<unsigned char>(key[i]) & 0xC0) == 0x80);
}

static void takeKeys(KeyReader& reader, KeyClock::time_point now, std::vector<std::string>& keys) {
    for (;;) {
        std::string key = nextKey(reader, now);
        if (key.empty()) break;
        checkKey(key);
        keys.push_back(std::move(key));
    }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // One reader takes each record as it comes, the other each stretch between two waits
    // at once: they must give the same keys.
    KeyReader pieces, whole;
    std::vector<std::string> pieceKeys, wholeKeys;
    std::string segment;
    KeyClock::time_point now{};
    bool awaiting = false;
    std::size_t i = 0;
    while (i < size) {
        const std::uint8_t control = data[i++];
        const std::size_t n = std::min<std::size_t>(control & 0x0F, size - i);
        const std::string_view bytes(reinterpret_cast<const char*>(data + i), n);
        i += n;
        checkDecoded(bytes, false);
        checkDecoded(bytes, true);
        if (segment.empty()) awaiting = (control & 0x40) != 0; // for the whole stretch
        if (n > 0) now += std::chrono::milliseconds(1);        // pieces come well within the wait
        feedBytes(pieces, bytes, now, awaiting);
        segment += bytes;
        if (!awaiting) takeKeys(pieces, now, pieceKeys);
        if (control & 0x80) {
            feedBytes(whole, segment, now, awaiting);
            segment.clear();
            if (awaiting) {
                // The report is taken the same way from both.
                std::optional<ReportedPosition> a = takeCursorReport(pieces);
                std::optional<ReportedPosition> b = takeCursorReport(whole);
                FUZZ_REQUIRE(a.has_value() == b.has_value());
                if (a) FUZZ_REQUIRE(a->row == b->row && a->column == b->column);
            }
            now += kSequenceWait + std::chrono::milliseconds(5);
            takeKeys(pieces, now, pieceKeys);
            takeKeys(whole, now, wholeKeys);
            FUZZ_REQUIRE(pieceKeys == wholeKeys);
            // Once the wait is out every byte is decided: only new bytes can bring a key.
            FUZZ_REQUIRE(!timeToNextKey(pieces, now));
        }
    }
    feedBytes(whole, segment, now, awaiting);
    feedEnd(pieces);
    feedEnd(whole);
    takeKeys(pieces, now, pieceKeys);
    takeKeys(whole, now, wholeKeys);
    FUZZ_REQUIRE(pieceKeys == wholeKeys);
    FUZZ_REQUIRE(pastEnd(pieces) && pastEnd(whole));
    return 0;
}
