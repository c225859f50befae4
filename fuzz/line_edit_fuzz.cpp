// The reply line editor fed with the keys a terminal's bytes decode to.
#include "console/key_decoder.h"
#include "console/prompt.h"
#include "console/utf8.h"
#include "fuzz/require.h"

#include <cstdint>

// Bytes become keys one at a time, and each key acts on one LineEdit whose length, cursor and
// result are then checked. That edit carries over between keys, so later keys meet the text and
// cursor earlier ones left, until Enter or Break starts an empty line.
static bool sameEdit(const LineEdit& a, const LineEdit& b) {
    return a.text == b.text && a.cursor == b.cursor;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    LineEdit edit;
    while (!bytes.empty()) {
        const DecodedKey key = decodeKey(bytes, true);
        // A key of zero bytes would keep this loop running for ever.
        FUZZ_REQUIRE(key.used > 0 && key.used <= bytes.size());
        bytes.remove_prefix(key.used);

        const LineEdit before = edit;
        const EditResult result = applyEditKey(edit, key.text);
        FUZZ_REQUIRE(utf8Length(edit.text) <= kReplyLimit);
        FUZZ_REQUIRE(edit.cursor <= edit.text.size());
        // The cursor stands between characters, never inside a UTF-8 one.
        FUZZ_REQUIRE(edit.cursor == edit.text.size() ||
                     !isUtf8Continuation(edit.text[edit.cursor]));
        // Enter and Break count here too: they must leave the line intact, so the reset comes
        // after this check.
        if (result != EditResult::Changed) FUZZ_REQUIRE(sameEdit(edit, before));
        if (key.text == "\r") FUZZ_REQUIRE(result == EditResult::Enter);
        if (key.text == "\x03") FUZZ_REQUIRE(result == EditResult::Break);
        if (result == EditResult::Enter || result == EditResult::Break) edit = LineEdit{};
    }
    return 0;
}
