// The JModem receiver (stand-ins) on any bytes from the line, and the block reader and the
// decoder under it.
#include "fuzz/require.h"
#include "standins/engines/jmodem.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // What any bytes make of a block and of its data.
    JmodemBlockSeen seen = parseJmodemBlock(data, size);
    if (seen.check != JmodemBlockCheck::Short && seen.check != JmodemBlockCheck::Unbelievable) {
        FUZZ_REQUIRE(seen.size >= 6 && seen.size <= size && seen.size <= kJmodemLongestBlock);
        FUZZ_REQUIRE(seen.data == data + 4 && seen.length == seen.size - 6);
    }
    std::string expanded;
    if (jmodemExpand(data, size, 70000, expanded)) {
        FUZZ_REQUIRE(expanded.size() <= 70000);
        // What the encoder makes of it expands back to the same bytes.
        std::string packed = jmodemCompress(reinterpret_cast<const unsigned char*>(expanded.data()),
                                            expanded.size());
        std::string again;
        FUZZ_REQUIRE(jmodemExpand(reinterpret_cast<const unsigned char*>(packed.data()),
                                  packed.size(), 70000, again));
        FUZZ_REQUIRE(again == expanded);
    }
    // Records: a control byte (top bit: the wait ran out first; the rest: up to 127 bytes
    // that arrive together), then the bytes.
    JmodemReceiver r;
    jmodemReceiverStart(r, 0);
    double now = 0;
    std::int64_t written = 0;
    JmodemState state = JmodemState::Running;
    for (std::size_t at = 0; at < size && state == JmodemState::Running;) {
        std::uint8_t control = data[at++];
        JmodemStep step;
        if (control & 0x80) {
            now += 5;
            step = jmodemReceiverTime(r, now);
        } else {
            std::size_t length = control;
            if (length > size - at) length = size - at;
            now += 0.01;
            step = jmodemReceiverBytes(r, data + at, length, now);
            at += length;
        }
        written += static_cast<std::int64_t>(step.data.size());
        state = step.state;
        FUZZ_REQUIRE(step.wake > 0 || state != JmodemState::Running);
        FUZZ_REQUIRE(state != JmodemState::Failed || !step.reason.empty());
        // Answers are single bytes, and cancels are CANs only.
        for (char c : step.write) {
            auto b = static_cast<unsigned char>(c);
            FUZZ_REQUIRE(b == kJmodemAck || b == kJmodemNak || b == kJmodemCan);
        }
        FUZZ_REQUIRE(r.buffer.size() <= 2 * kJmodemLongestBlock + 128);
    }
    FUZZ_REQUIRE(written == r.counts.bytes);
    return 0;
}
