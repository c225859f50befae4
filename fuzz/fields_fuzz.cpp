// The settings field reader on any bytes. The first byte is the number of fields
// asked for; the rest is the file.
#include "core/fields.h"
#include "fuzz/require.h"

#include <algorithm>
#include <cstdint>

static bool sameRead(const FieldsRead& a, const FieldsRead& b) {
    return a.pastEnd == b.pastEnd && a.fields == b.fields;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t count = data[0];
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    const FieldsRead all = parseFields(bytes, count);
    FUZZ_REQUIRE(all.fields.size() <= count);
    FUZZ_REQUIRE(all.pastEnd == (all.fields.size() < count));
    std::size_t total = 0;
    for (const std::string& field : all.fields) {
        FUZZ_REQUIRE(field.find('\0') == std::string::npos);
        FUZZ_REQUIRE(field.find('\x1a') == std::string::npos);
        FUZZ_REQUIRE(field.size() <= kFieldLimit);
        total += field.size();
    }
    FUZZ_REQUIRE(total <= bytes.size());

    // Fields are read one after another: asking for fewer gives the first of them.
    const std::size_t fewer = size > 1 ? data[1] % (count + 1) : 0;
    const FieldsRead part = parseFields(bytes, fewer);
    const std::size_t kept = std::min(fewer, all.fields.size());
    FUZZ_REQUIRE(part.fields.size() == kept);
    FUZZ_REQUIRE(std::equal(part.fields.begin(), part.fields.end(), all.fields.begin()));
    FUZZ_REQUIRE(part.pastEnd == (all.fields.size() < fewer));

    // Code 0 is dropped wherever it stands.
    std::string withoutNul(bytes);
    std::erase(withoutNul, '\0');
    FUZZ_REQUIRE(sameRead(parseFields(withoutNul, count), all));

    // The file ends at its first code 26: nothing behind it counts.
    std::string ended(bytes);
    ended += '\x1a';
    ended += bytes;
    FUZZ_REQUIRE(sameRead(parseFields(ended, count), all));
    return 0;
}
