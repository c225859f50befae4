// The stand-ins' YMODEM receiver on any bytes from the line, arriving at any times.
#include "fuzz/require.h"
#include "standins/engines/ymodem_receiver.h"

#include <cmath>
#include <cstdint>

// Records: a control byte (low six bits: up to 63 bytes that arrive together; top two bits:
// how long after the last record they come, from a millisecond to four seconds), then the
// bytes. A record without bytes is time passing.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const double steps[] = {0.001, 0.05, 0.5, 4.0};
    YmodemReceiver rx;
    YmodemStep step;
    double now = 0;
    ymodemBegin(rx, now, step);
    bool open = false, ended = false, haveSize = false;
    std::uint64_t limit = 0, kept = 0;
    for (std::size_t at = 0; at < size;) {
        std::size_t count = data[at] & 0x3f;
        now += steps[data[at] >> 6];
        ++at;
        if (count > size - at) count = size - at;
        step = YmodemStep{};
        ymodemFeed(rx, std::string_view(reinterpret_cast<const char*>(data + at), count), now,
                   step);
        at += count;
        for (char c : step.reply)
            FUZZ_REQUIRE(c == 'C' || c == 0x06 || c == 0x15 || c == 0x18 || c == 0x08);
        for (const YmodemEvent& event : step.events) {
            FUZZ_REQUIRE(!ended);
            switch (event.kind) {
            case YmodemEventKind::FileBegins:
                FUZZ_REQUIRE(!open);
                open = true;
                haveSize = event.header.haveSize;
                limit = event.header.size;
                kept = 0;
                break;
            case YmodemEventKind::Data:
                FUZZ_REQUIRE(open);
                FUZZ_REQUIRE(!event.bytes.empty() && event.bytes.size() <= 1024);
                kept += event.bytes.size();
                FUZZ_REQUIRE(!haveSize || kept <= limit);
                break;
            case YmodemEventKind::FileEnds:
                FUZZ_REQUIRE(open);
                FUZZ_REQUIRE(!haveSize || kept == limit);
                open = false;
                break;
            case YmodemEventKind::BatchEnds:
                FUZZ_REQUIRE(!open);
                ended = true;
                break;
            case YmodemEventKind::Cancelled: ended = true; break;
            }
        }
        FUZZ_REQUIRE(ended == ymodemFinished(rx));
        // The I/O loop waits until the deadline: it is always ahead, or it would spin.
        if (!ended) FUZZ_REQUIRE(std::isfinite(ymodemDeadline(rx)) && ymodemDeadline(rx) > now);
    }
    return 0;
}
