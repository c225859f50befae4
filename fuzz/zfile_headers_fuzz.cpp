// The stand-ins' reading of what a ZMODEM sender announces, and of the records of partial
// files, on any bytes.
#include "fuzz/require.h"
#include "standins/receive/partial_files.h"
#include "standins/run/zfile_names.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

std::vector<ZfileHeader> scan(const std::uint8_t* data, std::size_t size, std::size_t cut) {
    ZfileScan s;
    std::vector<ZfileHeader> headers;
    scanZfileHeaders(s, data, cut, headers);
    scanZfileHeaders(s, data + cut, size - cut, headers);
    return headers;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte cuts the rest into two reads of the line.
    const std::size_t cut = data[0] % size;
    ++data;
    --size;
    std::vector<ZfileHeader> whole = scan(data, size, 0);
    std::vector<ZfileHeader> pieces = scan(data, size, cut < size ? cut : size);
    FUZZ_REQUIRE(whole.size() == pieces.size());
    for (std::size_t i = 0; i < whole.size(); ++i) {
        FUZZ_REQUIRE(whole[i].name == pieces[i].name && whole[i].size == pieces[i].size &&
                     whole[i].date == pieces[i].date);
        FUZZ_REQUIRE(!whole[i].name.empty() && whole[i].name.size() <= 1024);
        FUZZ_REQUIRE(whole[i].name.find('\0') == std::string::npos);
        FUZZ_REQUIRE(whole[i].size >= -1 && whole[i].date >= 0);
    }
    // A record read from any text writes back as a record that reads the same.
    PartialRecord record;
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (parsePartialRecord(text, record)) {
        PartialRecord again;
        FUZZ_REQUIRE(parsePartialRecord(formatPartialRecord(record), again));
        FUZZ_REQUIRE(formatPartialRecord(again) == formatPartialRecord(record));
        FUZZ_REQUIRE(!record.sentName.empty());
    }
    return 0;
}
